/*
 * Turns the text of a place combo into a place code and back into names, using the LUGARES
 * catalogue and the REF_LUGAR references. A text is looked up among the references first; failing
 * that it is split into country and place, checked against LUGARES and learnt as a reference, so
 * the next lookup is answered at once. The methods share the query members, so each result is
 * copied out and its query closed before another method uses it.
 */
#include "cg_lugares.h"

#include "Funciones_Generales.h"

#include <QComboBox>

namespace korvanda {

namespace g {
__lugares* lugares = nullptr;
}

namespace {
// In LUGARES this place value marks the row of the country itself: country lookups ask for it and
// lookups of places by name exclude it.
const QString cero = QStringLiteral("000");
// REF_LUGAR's codigo holds six characters: a longer text can never be
// stored as a reference.
constexpr int largo_referencia = 6;
}

// Catalogue queries run on db and reference queries on dbCarga, which may be different databases,
// so no statement may join the two tables. dbCarga_ is kept because alta_referencia needs its
// transaction on the connection that cons_ref writes through.
__lugares::__lugares(DBConn* db, DBConn* dbCarga)
    : cons(db, true), cons_pais(db, true), cons_ref(dbCarga, true), cons_en_cliente(db, true), dbCarga_(dbCarga),
      anchos_ref_(dbCarga, QStringLiteral("REF_LUGAR"))
{
}

void __lugares::CrearTablas()
{
    // No unique key guards the table, so the methods that insert look for the row first.
    ejecuto_sentencia(cons_ref, {QStringLiteral("create table REF_LUGAR (codigo varchar(6),lugar varchar(6),nombre varchar(40))")});
}

QString __lugares::doy_cod_lugar(const QString& s)
{
    if (s.isEmpty())
        return {};
    // A known reference is answered without writing anything.
    if (abro_consulta(cons_ref, {QStringLiteral("select * from REF_LUGAR where codigo=") + cons_ref.StrQuoted(s)})) {
        const QString lugar = cons_ref.FieldByName(QStringLiteral("lugar")).AsString();
        cons_ref.Close();
        return lugar;
    }
    cons_ref.Close();

    QString t = s;
    // With blanks removed, "UY MVD" and "UYMVD" take the same path: country "UY", place "MVD".
    t.remove(QLatin1Char(' '));
    QString pais, lugar;
    // Up to three characters are taken as a bare place: "MVD" gets its country from the first
    // LUGARES row with that place. Without such a row the country stays empty for the check below.
    if (t.size() <= 3) {
        if (abro_consulta(cons_en_cliente, {QStringLiteral("select * from LUGARES where lugar=") + cons_en_cliente.StrQuoted(t)})) {
            pais = cons_en_cliente.FieldByName(QStringLiteral("pais")).AsString();
            lugar = cons_en_cliente.FieldByName(QStringLiteral("lugar")).AsString();
        } else {
            lugar = t;
        }
        cons_en_cliente.Close();
    } else {
        pais = t.left(2);
        lugar = t.mid(2, 3);
    }

    if (!abro_consulta(cons, {QStringLiteral("select * from LUGARES where pais=") + cons.StrQuoted(pais),
                              QStringLiteral("and lugar=") + cons.StrQuoted(lugar)})) {
        cons.Close();
        return {};
    }
    // Built from the catalogue row rather than from the typed text, so the code has exactly one
    // blank between its parts.
    const QString codigo = cons.FieldByName(QStringLiteral("pais")).AsString().trimmed() + QLatin1Char(' ')
        + cons.FieldByName(QStringLiteral("lugar")).AsString().trimmed();
    const QString nombre = cons.FieldByName(QStringLiteral("nombre")).AsString();
    cons.Close();

    // Only a text that fits in a reference is learnt: a longer one ("UY  MVD")
    // would be stored cut ("UY  MV") and would push out the place's real
    // external code.
    if (s.size() <= largo_referencia)
        alta_referencia(s, codigo, nombre);

    // Must follow the learning step. Typing "UY MVD" has just stored the self-reference, while
    // "UYMVD" stored only an external code and a text over six characters stored nothing; in those
    // cases the self-reference may still have to be added.
    const bool hay_propia = abro_consulta(cons_ref, {QStringLiteral("select * from REF_LUGAR where codigo=") + cons_ref.StrQuoted(codigo)});
    cons_ref.Close();
    if (!hay_propia)
        ejecuto_sentencia(cons_ref, {QStringLiteral("insert into REF_LUGAR (codigo,lugar,nombre) values(") + cons_ref.StrQuoted(codigo),
                                     QStringLiteral(",") + cons_ref.StrQuoted(codigo),
                                     QStringLiteral(",") + cons_ref.StrQuoted(anchos_ref_.corto(QStringLiteral("nombre"), nombre)) + QLatin1Char(')')});
    return codigo;
}

void __lugares::alta_referencia(const QString& ref, const QString& iso, const QString& nombre)
{
    const QString qiso = cons_ref.StrQuoted(iso);
    // (the column widths are read before the transaction: a probe never runs inside one)
    const QString qnombre = cons_ref.StrQuoted(anchos_ref_.corto(QStringLiteral("nombre"), nombre));
    // the delete and the insert that replaces it go together
    TTransaccion tr(dbCarga_);
    if (!ref.isEmpty()) {
        // A place keeps one external code, so a new one first removes the old: learning "MVD" for
        // "UY MVD" drops an earlier "UYMVD". When the reference is the place code itself, the
        // external code is left alone.
        if (ref != iso)
            ejecuto_sentencia(cons_ref, {QStringLiteral("delete from REF_LUGAR where"), QStringLiteral("codigo<>") + qiso + QStringLiteral(" and "),
                                         QStringLiteral("lugar=") + qiso});
        const QString r = cons_ref.StrQuoted(ref.left(largo_referencia));
        // Both columns are compared because the same external code may stand for several places,
        // one row for each.
        const bool existe = abro_consulta(cons_ref, {QStringLiteral("select * from REF_LUGAR where"), QStringLiteral("codigo=") + r + QStringLiteral(" and "),
                                                     QStringLiteral("lugar=") + qiso});
        cons_ref.Close();
        if (!existe)
            ejecuto_sentencia(cons_ref, {QStringLiteral("insert into REF_LUGAR (codigo,lugar,nombre) values(") + r, QStringLiteral(",") + qiso,
                                         QStringLiteral(",") + qnombre + QLatin1Char(')')});
    } else {
        const bool existe = abro_consulta(cons_ref, {QStringLiteral("select * from REF_LUGAR where"), QStringLiteral("codigo=") + qiso + QStringLiteral(" and "),
                                                     QStringLiteral("lugar=") + qiso});
        cons_ref.Close();
        if (!existe)
            ejecuto_sentencia(cons_ref, {QStringLiteral("insert into REF_LUGAR (codigo,lugar) values(") + qiso, QStringLiteral(",") + qiso + QLatin1Char(')')});
        // An empty reference means that the place has no external code: only its self-reference
        // remains.
        ejecuto_sentencia(cons_ref, {QStringLiteral("delete from REF_LUGAR where"), QStringLiteral("codigo<>") + qiso + QStringLiteral(" and "),
                                     QStringLiteral("lugar=") + qiso});
    }
    tr.commit();
}

void __lugares::cargo_combo(QComboBox* combo)
{
    vacio_combo(combo);
    // A code shared by several places has several rows but must appear once in the list.
    abro_consulta(cons_ref, {QStringLiteral("select distinct(codigo) from REF_LUGAR"), QStringLiteral("order by codigo")});
    for (; !cons_ref.Eof(); cons_ref.Next())
        agrego_item(combo, cons_ref.FieldByName(QStringLiteral("codigo")).AsString());
    cons_ref.Close();
    // A single entry leaves nothing to choose, so it is selected at once.
    combo->setCurrentIndex(combo->count() == 1 ? 0 : -1);
}

void __lugares::cargo_paises(QComboBox* l)
{
    lleno_combo(l, cons, {QStringLiteral("select * from LUGARES where lugar=") + cons.StrQuoted(cero)}, QStringLiteral("nombre"));
}

bool __lugares::busco_pais(const QString& pais, QString& codigo)
{
    const bool hay = abro_consulta(cons, {QStringLiteral("select * from LUGARES where nombre=") + cons.StrQuoted(pais),
                                          QStringLiteral("and lugar=") + cons.StrQuoted(cero)});
    if (hay)
        codigo = cons.FieldByName(QStringLiteral("pais")).AsString();
    // Closed here because the callers reuse cons for their own select. When no country matches,
    // codigo is left as the caller passed it.
    cons.Close();
    return hay;
}

void __lugares::cargo_lugar_por_pais(const QString& pais, QComboBox* l)
{
    vacio_combo(l);
    QString codigo;
    if (!busco_pais(pais, codigo))
        return;
    abro_consulta(cons, {QStringLiteral("select * from LUGARES where pais=") + cons.StrQuoted(codigo),
                         QStringLiteral("and lugar<>") + cons.StrQuoted(cero), QStringLiteral("order by nombre")});
    for (; !cons.Eof(); cons.Next()) {
        const QString n = cons.FieldByName(QStringLiteral("nombre")).AsString();
        // Places are later found by name, so one without a name could not be resolved from this
        // list.
        if (!n.isEmpty())
            agrego_item(l, n);
    }
    cons.Close();
    sin_seleccion(l);
}

QString __lugares::doy_cod_por_nombre(const QString& pais, const QString& lugar)
{
    QString codigo;
    if (!busco_pais(pais, codigo))
        return {};
    QString r;
    // Without the last condition, a place named like its country could match the country row and
    // give a code such as "UY 000".
    if (abro_consulta(cons, {QStringLiteral("select * from LUGARES where pais=") + cons.StrQuoted(codigo),
                             QStringLiteral("and nombre=") + cons.StrQuoted(lugar), QStringLiteral("and lugar<>") + cons.StrQuoted(cero)}))
        r = cons.FieldByName(QStringLiteral("pais")).AsString().trimmed() + QLatin1Char(' ')
            + cons.FieldByName(QStringLiteral("lugar")).AsString().trimmed();
    cons.Close();
    return r;
}

QString __lugares::doy_cod_externo(const QString& pais, const QString& lugar)
{
    const QString codigo = doy_cod_por_nombre(pais, lugar);
    const QString q = cons_ref.StrQuoted(codigo);
    // The place code is the answer unless a row with another codigo points to it: with rows "UY
    // MVD" and "MVD" for the same place, the result is "MVD".
    QString r = codigo;
    if (abro_consulta(cons_ref, {QStringLiteral("select * from REF_LUGAR where lugar=") + q, QStringLiteral("and codigo<>") + q}))
        r = cons_ref.FieldByName(QStringLiteral("codigo")).AsString();
    cons_ref.Close();
    return r;
}

QString __lugares::doy_nombre(const QString& pais, const QString& lugar)
{
    // Here both arguments are codes, such as "UY" and "MVD", while doy_cod_externo takes names.
    const QString codigo = pais + QLatin1Char(' ') + lugar;
    if (abro_consulta(cons_ref, {QStringLiteral("select * from REF_LUGAR where lugar=") + cons_ref.StrQuoted(codigo)})) {
        const QString n = cons_ref.FieldByName(QStringLiteral("nombre")).AsString();
        cons_ref.Close();
        return n;
    }
    cons_ref.Close();
    if (!abro_consulta(cons, {QStringLiteral("select * from LUGARES where pais=") + cons.StrQuoted(pais),
                              QStringLiteral("and lugar=") + cons.StrQuoted(lugar)})) {
        cons.Close();
        return {};
    }
    const QString n = cons.FieldByName(QStringLiteral("nombre")).AsString();
    cons.Close();
    // Stores the self-reference with its name, so the next call finds it in REF_LUGAR. Passing the
    // same code twice keeps any external code in place.
    alta_referencia(codigo, codigo, n);
    return n;
}

int __lugares::doy_cod_pais(const QString& Iso)
{
    // Accepts a country or a full place code: "uy mvd" becomes "UY", whose country row holds the
    // number; 0 means no such row.
    const QString p = Iso.left(2).trimmed().toUpper();
    return primer_entero(cons, {QStringLiteral("Select CodPais From LUGARES Where Pais=") + cons.StrQuoted(p),
                                QStringLiteral("and lugar=") + cons.StrQuoted(cero)},
                         QStringLiteral("CodPais"));
}

} // namespace korvanda
