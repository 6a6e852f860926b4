#include "bench_comun.h"

#include <QFile>
#include <QTextStream>
#include <algorithm>
#include <stdexcept>

namespace korvanda::bench {

void agrego_origen(const QString& ini, const QString& alias, const QStringList& lineas)
{
    QFile f(ini);
    if (!f.open(QIODevice::Append | QIODevice::Text))
        throw std::runtime_error("no se pudo escribir " + ini.toStdString());
    QTextStream s(&f);
    s << "[" << alias << "]\n";
    for (const QString& l : lineas)
        s << l << "\n";
    s << "\n";
}

void registro_origen_sqlite(const QString& ini, const QString& alias, const QString& archivo, const QString& opcion)
{
    QFile::remove(ini);
    agrego_origen(ini, alias, {QStringLiteral("Driver=SQLite3"), QStringLiteral("Database=") + archivo, opcion});
    qputenv("ODBCINI", ini.toLocal8Bit());
}

void compruebo(int rc, sqlite3* db)
{
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW)
        throw std::runtime_error(sqlite3_errmsg(db));
}

int leo_select_sqlite3(sqlite3* db, const char* sql, Suma& suma)
{
    int n = 0;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    const int columnas = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < columnas; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                suma.enteros += sqlite3_column_int64(st, c);
                break;
            case SQLITE_FLOAT:
                suma.reales += sqlite3_column_double(st, c);
                break;
            case SQLITE_TEXT:
                suma.caracteres += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                                     sqlite3_column_bytes(st, c))
                                       .size();
                break;
            default:
                break;
            }
        }
        ++n;
    }
    sqlite3_finalize(st);
    return n;
}

void ReporteroMejorTiempo::ReportRuns(const std::vector<Run>& runs)
{
    for (const Run& r : runs)
        if (r.run_type == Run::RT_Iteration && !r.error_occurred) {
            const Tiempos t{r.GetAdjustedRealTime(), r.GetAdjustedCPUTime()};
            auto [it, nuevo] = tiempos.try_emplace(r.run_name.function_name, t);
            if (!nuevo)
                it->second = {std::min(it->second.real, t.real), std::min(it->second.procesador, t.procesador)};
        }
    ConsoleReporter::ReportRuns(runs);
}

} // namespace korvanda::bench
