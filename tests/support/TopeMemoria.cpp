#include "TopeMemoria.h"

#include <QFile>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvanda::prueba {

namespace {

// The process's present virtual size (the first field of /proc/self/statm).
std::size_t tamano_virtual()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray primero = f.readAll().split(' ').value(0);
    return std::size_t(primero.toULongLong()) * std::size_t(sysconf(_SC_PAGESIZE));
}

} // namespace

int en_hijo_con_tope(std::size_t margen_bytes, const std::function<int()>& prueba)
{
    const std::size_t tope = tamano_virtual() + margen_bytes;
    const pid_t hijo = fork();
    if (hijo < 0)
        return -1;
    if (hijo == 0) {
        rlimit l{tope, tope};
        if (setrlimit(RLIMIT_AS, &l) != 0)
            _exit(120);
        int r = 121;
        try {
            r = prueba();
        } catch (...) {
            r = 122;
        }
        // no atexit handlers, no destructors of the parent's objects
        _exit(r);
    }
    int estado = 0;
    while (waitpid(hijo, &estado, 0) < 0) {
    }
    if (WIFEXITED(estado))
        return WEXITSTATUS(estado);
    if (WIFSIGNALED(estado))
        return 128 + WTERMSIG(estado);
    return -1;
}

} // namespace korvanda::prueba
