// This subsystem has no units yet.
