#pragma once
// The declared widths of a table's text columns, read once from the
// database, so that a text is cut to what its column holds before it is
// written: PostgreSQL refuses an over-long text whole where SQLite keeps it
// whole, and both must end up with the same cut text.

#include <QHash>
#include <QString>

namespace korvanda {

class DBConn;

class TAnchosColumnas {
public:
    explicit TAnchosColumnas(const QString& tabla, DBConn* db = nullptr);
    TAnchosColumnas(DBConn* db, const QString& tabla) : TAnchosColumnas(tabla, db) {}
    // Uses this connection from now on (the widths are read again when it
    // differs from the one they were read on).
    void preparo(DBConn* db);
    // The width of a text column; 0 when unknown or unbounded.
    int ancho(const QString& columna) const;
    // The text cut to the column's width; unchanged when the width is unknown.
    QString corto(const QString& columna, const QString& texto) const;

private:
    void leo() const;
    QString tabla_;
    DBConn* db_ = nullptr;
    mutable DBConn* leido_en_ = nullptr;
    mutable QHash<QString, int> anchos_;
};

// The first `largo` characters of a text, never splitting a character that
// takes two UTF-16 units.
QString primeros_caracteres(const QString& texto, int largo);

} // namespace korvanda
