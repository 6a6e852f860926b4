#include "AnchosColumnas.h"

#include "QndQuery.h"

namespace korvanda {

TAnchosColumnas::TAnchosColumnas(const QString& tabla, DBConn* db) : tabla_(tabla), db_(db) {}

void TAnchosColumnas::preparo(DBConn* db)
{
    db_ = db;
}

void TAnchosColumnas::leo() const
{
    if (!db_ || leido_en_ == db_)
        return;
    anchos_.clear();
    por_nombre_.clear();
    leido_en_ = db_;
    TQndQuery q(db_);
    q.SQL << QStringLiteral("select * from ") + tabla_ << QStringLiteral("where 1 = 0");
    try {
        q.Open();
    } catch (const EDatabaseError&) {
        // a missing table fails again, and is reported, at the statement itself
        leido_en_ = nullptr;
        return;
    }
    for (int i = 0; i < q.FieldCount(); ++i) {
        const TField& f = q.Fields(i);
        // Drivers report unbounded text as several thousand characters
        // (8190, 65536): such a column cuts nothing.
        if (f.DataType == TFieldType::ftString && f.Size > 0 && f.Size < 8000)
            anchos_.insert(f.FieldName.toUpper(), f.Size);
    }
}

int TAnchosColumnas::ancho(const QString& columna) const
{
    leo();
    if (const auto it = por_nombre_.constFind(columna); it != por_nombre_.constEnd())
        return *it;
    const int n = anchos_.value(columna.toUpper(), 0);
    // a table read for nothing (no connection, a missing table) is read
    // again later: what it answers now is not kept
    if (leido_en_)
        por_nombre_.insert(columna, n);
    return n;
}

QString TAnchosColumnas::corto(const QString& columna, const QString& texto) const
{
    const int n = ancho(columna);
    return n > 0 ? corto_columna(tabla_, columna, texto, n) : texto;
}

QString corto_columna(const QString& tabla, const QString& columna, const QString& texto, int largo)
{
    if (largo < 0 || texto.size() <= largo)
        return texto;
    QString r = primeros_caracteres(texto, largo);
    if (r.size() < texto.size())
        TAnotoRecortes::anoto({tabla, columna, int(texto.toUcs4().size()), largo});
    return r;
}

namespace {
thread_local TAnotoRecortes* g_anotador = nullptr;
}

TAnotoRecortes::TAnotoRecortes() : anterior_(g_anotador)
{
    g_anotador = this;
}

TAnotoRecortes::~TAnotoRecortes()
{
    g_anotador = anterior_;
}

QList<TRecorte> TAnotoRecortes::tomo()
{
    QList<TRecorte> r;
    r.swap(recortes_);
    return r;
}

void TAnotoRecortes::anoto(const TRecorte& r)
{
    if (g_anotador)
        g_anotador->recortes_.append(r);
}

QStringList describo_recortes(const QString& prefijo, const QList<TRecorte>& recortes)
{
    QStringList r;
    for (const TRecorte& c : recortes)
        r << QStringLiteral("%1: el campo %2 (%3) tenia %4 caracteres y se guardo con %5")
                 .arg(prefijo, c.columna, c.tabla)
                 .arg(c.largo)
                 .arg(c.ancho);
    return r;
}

QString primeros_caracteres(const QString& texto, int largo)
{
    if (largo < 0)
        return texto;
    qsizetype i = 0;
    for (int k = 0; k < largo && i < texto.size(); ++k)
        i += (texto.at(i).isHighSurrogate() && i + 1 < texto.size() && texto.at(i + 1).isLowSurrogate()) ? 2 : 1;
    return texto.left(i);
}

} // namespace korvanda
