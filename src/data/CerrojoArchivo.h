#pragma once
// One holder at a time of a file that a station keeps beside the database,
// among the programs of every machine that shares its folder (a home on the
// network included).
//
// The lock is a file beside it ("<archivo>.lock"), created only where none is
// (O_EXCL), that names its holder: machine, host name, boot, process, user
// and since when. While it holds the lock, the holder touches the lock file
// every `latido`, from a thread of its own, so a holder busy for long (a
// slow database) still shows it is there. A lock whose holder is gone is
// taken over:
// - on this machine, at once, when its process ended (or its number now
//   belongs to another process) or the machine started again since;
// - from another machine, when the lock file went more than `vencido`
//   without being touched, measured by the folder's own clock (the clock of
//   the server that holds a network home), not by the clocks of two stations.
// A taker first moves the lock it judged gone to a name of its own, and
// removes it only when it is that same file: two takers at once never both
// take it, and a lock taken meanwhile by a third is put back. A holder
// whose lock was taken over (its machine stopped for longer than `vencido`)
// finds out before it writes: tomado() is false.
//
// Locks of the operating system (fcntl, flock) are not used: on a network
// home they are missing (nolock mounts, FUSE), local to one machine (some
// SMB set-ups), or kept by the server long after their machine died, and
// they name no holder for the clerk.

#include <QString>
#include <chrono>
#include <memory>

namespace korvanda {

class TCerrojoArchivo {
public:
    struct Tiempos {
        // how long one holding is waited for before the lock is refused
        std::chrono::milliseconds espera{20000};
        // how often a holder touches its lock
        std::chrono::milliseconds latido{2000};
        // how long a lock of another machine may go untouched
        std::chrono::milliseconds vencido{12000};
    };

    explicit TCerrojoArchivo(const QString& archivo);
    TCerrojoArchivo(const QString& archivo, const Tiempos& tiempos);
    ~TCerrojoArchivo();
    TCerrojoArchivo(const TCerrojoArchivo&) = delete;
    TCerrojoArchivo& operator=(const TCerrojoArchivo&) = delete;

    // Held, and the lock file is still this holder's.
    bool tomado() const;
    // Why it is not held, as a clause for a message: who holds it and since
    // when, with what to do; or what keeps the folder from being written.
    QString motivo() const;
    // The lock file.
    QString archivo_cerrojo() const;

    // How long every lock made after it waits for a holding (the program's
    // tests; a negative value restores the default).
    static void fijo_espera(std::chrono::milliseconds espera);

private:
    struct Estado;
    std::unique_ptr<Estado> e_;
};

} // namespace korvanda
