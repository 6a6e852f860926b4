#pragma once
// The declared widths of a table's text columns, read once from the
// database, so that a text is cut to what its column holds before it is
// written: PostgreSQL refuses an over-long text whole where SQLite keeps it
// whole, and both must end up with the same cut text.

#include <QHash>
#include <QList>
#include <QStringList>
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
    // the same, by each name as the callers write it: a save asks every
    // column's width, and a name is upper-cased once, not at every save
    mutable QHash<QString, int> por_nombre_;
};

// A text cut to its column on its way into the database.
struct TRecorte {
    QString tabla;
    QString columna;
    int largo = 0; // characters it had
    int ancho = 0; // characters the column holds
};

// While one lives on this thread, every text that TAnchosColumnas::corto cuts
// is noted in it (in the newest, when they nest), so that a run that brings
// texts from outside (a paste, a workbook, an import) can list what it cut.
class TAnotoRecortes {
public:
    TAnotoRecortes();
    ~TAnotoRecortes();
    TAnotoRecortes(const TAnotoRecortes&) = delete;
    TAnotoRecortes& operator=(const TAnotoRecortes&) = delete;
    // The cuts noted since the last call, forgotten here.
    QList<TRecorte> tomo();
    static void anoto(const TRecorte& r);

private:
    QList<TRecorte> recortes_;
    TAnotoRecortes* anterior_ = nullptr;
};

// The text cut to `largo` characters for column `columna` of `tabla`; a cut
// is noted in the TAnotoRecortes that lives (TAnchosColumnas::corto and the
// records' own fixed cuts go through here).
QString corto_columna(const QString& tabla, const QString& columna, const QString& texto, int largo);

// For the user: "<prefijo>: el campo <columna> (<tabla>) tenia 312
// caracteres y se guardo con 250", one text per cut.
QStringList describo_recortes(const QString& prefijo, const QList<TRecorte>& recortes);

// The first `largo` characters of a text, never splitting a character that
// takes two UTF-16 units.
QString primeros_caracteres(const QString& texto, int largo);

} // namespace korvanda
