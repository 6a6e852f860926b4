#pragma once
// An INSERT written once and run for every row of a list with that row's
// values, in the caller's transaction.

#include "QndQuery.h"

#include <variant>

struct sqlite3_stmt;

namespace korvanda {

class MotorSqlite;

// On the embedded engine the statement is prepared once and reused for every
// row (and kept in the connection's cache for the next save); on an ODBC data
// source each row runs as literal text built with the dialect's literal
// builders, as before. Values are given in the order of the columns:
//     TInsercion ins(&q, "CONOC_PAGOS", 8);
//     ins << id << orden << forma << ... ; ins.ejecuto();
class TInsercion {
public:
    // `columnas`: how many values a row has; `lista`: the columns named, or
    // empty for every column of the table in its order.
    TInsercion(TQndQuery* q, const QString& tabla, int columnas, const QString& lista = {});
    ~TInsercion();
    TInsercion(const TInsercion&) = delete;
    TInsercion& operator=(const TInsercion&) = delete;

    TInsercion& operator<<(int v) { return entero(v); }
    TInsercion& operator<<(qint64 v) { return entero(v); }
    TInsercion& operator<<(bool v) { return entero(v ? 1 : 0); }
    // written with six decimals, as the dialect's numeric literal
    TInsercion& operator<<(double v);
    TInsercion& operator<<(const QString& v);

    // Runs the row given; on a failure raises EDatabaseError, and the query's
    // lines hold the row's statement as text, for the message that reports it.
    void ejecuto();

private:
    TInsercion& entero(qint64 v);
    QString literal() const;
    TQndQuery* q_;
    QString cabeza_;
    int columnas_;
    QString sql_;
    MotorSqlite* motor_ = nullptr;
    sqlite3_stmt* st_ = nullptr;
    std::vector<std::variant<qint64, double, QString>> valores_;
};

} // namespace korvanda
