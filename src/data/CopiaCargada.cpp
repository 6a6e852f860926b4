#include "CopiaCargada.h"

#include "ArchivoElegido.h"
#include "Funciones_Generales.h"
#include "QndQuery.h"

#include <algorithm>
#include <cmath>

namespace korvanda {

namespace {

// a literal as the user reads it: a text without its quotes
QString literal_para_mostrar(const QString& literal)
{
    if (literal.size() >= 2 && literal.startsWith(QLatin1Char('\'')) && literal.endsWith(QLatin1Char('\''))) {
        QString t = literal.mid(1, literal.size() - 2);
        t.replace(QLatin1String("''"), QLatin1String("'"));
        return QStringLiteral("«") + recorte_valor(t) + QStringLiteral("»");
    }
    return recorte_valor(literal);
}

QString enumero(const QStringList& partes)
{
    return partes.join(QStringLiteral("; "));
}

// The columns at `posiciones` of what the record stores, as read by `q`.
QHash<TNombreColumna, TValorLeido> leo_columnas(const TQndQuery& q, const TValoresGuardados& valores,
                                                const QList<int>& posiciones)
{
    QHash<TNombreColumna, TValorLeido> r;
    const QList<TValorGuardado>& v = valores.valores();
    for (int i : posiciones) {
        if (v[i].lista)
            continue;
        if (const TField* f = q.FindField(v[i].clave))
            r.insert({v[i].clave}, TValorLeido::de(*f));
    }
    return r;
}

} // namespace

size_t qHash(const TNombreColumna& c, size_t semilla) noexcept
{
    // names are ASCII but for rare ones: those fold through Unicode
    size_t h = semilla ^ 0xcbf29ce484222325ULL;
    for (const QChar ch : c.nombre) {
        char16_t u = ch.unicode();
        u = u < 128 ? ((u >= 'A' && u <= 'Z') ? char16_t(u | 0x20) : u) : ch.toCaseFolded().unicode();
        h = (h ^ u) * 0x100000001b3ULL;
    }
    return h;
}

ECambioAjeno::ECambioAjeno(const QString& texto, const QString& consejo)
    : std::runtime_error((consejo.isEmpty() ? texto : texto + QLatin1Char(' ') + consejo).toStdString()), texto_(texto),
      consejo_(consejo)
{
}

// ---------------------------------------------------------------- rows of a list

TFirmaFilas& TFirmaFilas::operator<<(double v)
{
    // as the statement writes it
    return agrego(TQndQuery::FloatToStr(v));
}

TFirmaFilas& TFirmaFilas::operator<<(const QString& v)
{
    texto_ += QLatin1Char('\'');
    // a separator typed in a text must not make two rows read alike
    const bool escapo = std::any_of(v.cbegin(), v.cend(), [](QChar c) {
        return c == QLatin1Char('\\') || c == QLatin1Char('\x1f') || c == QLatin1Char('\x1e');
    });
    if (!escapo)
        return agrego(v);
    QString t = v;
    t.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    t.replace(QLatin1Char('\x1f'), QLatin1String("\\u"));
    t.replace(QLatin1Char('\x1e'), QLatin1String("\\r"));
    return agrego(t);
}

TFirmaFilas& TFirmaFilas::agrego(const QString& v)
{
    texto_ += v;
    texto_ += QLatin1Char('\x1f');
    return *this;
}

void TFirmaFilas::ejecuto()
{
    texto_ += QLatin1Char('\x1e');
}

// ---------------------------------------------------------------- values

TValoresGuardados& TValoresGuardados::columna(const QString& clave, const QString& etiqueta, const QString& literal)
{
    valores_.append({clave, etiqueta, literal});
    return *this;
}

TValoresGuardados& TValoresGuardados::aduana(const QString& clave, const QString& etiqueta, const QString& literal,
                                             bool respuesta)
{
    TValorGuardado v{clave, etiqueta, literal};
    v.aduana = true;
    v.respuesta = respuesta;
    valores_.append(v);
    return *this;
}

TValoresGuardados& TValoresGuardados::derivada(const QString& clave, const QString& etiqueta, const QString& literal)
{
    TValorGuardado v{clave, etiqueta, literal};
    v.derivado = true;
    valores_.append(v);
    return *this;
}

TValoresGuardados& TValoresGuardados::lista(const QString& clave, const QString& etiqueta, const QString& firma)
{
    TValorGuardado v{clave, etiqueta, firma};
    v.lista = true;
    valores_.append(v);
    return *this;
}

TValoresGuardados& TValoresGuardados::siempre(const QString& clave)
{
    for (TValorGuardado& v : valores_)
        if (v.clave == clave)
            v.siempre = true;
    return *this;
}

const TValorGuardado* TValoresGuardados::busco(const QString& clave) const
{
    for (const TValorGuardado& v : valores_)
        if (v.clave == clave)
            return &v;
    return nullptr;
}

TValorLeido TValorLeido::de(const TField& campo)
{
    // A NULL is read by the records as "", 0 or 0.0: going from one to the
    // other is no change anyone would see, nor one to refuse a save for.
    TValorLeido v;
    const bool nulo_ = campo.IsNull();
    switch (campo.tipo_c) {
    case SQL_C_SBIGINT:
        v.clase = entero;
        v.valor = QString::number(nulo_ ? 0 : campo.entero);
        break;
    case SQL_C_DOUBLE:
        v.clase = real;
        v.valor = QString::number(nulo_ ? 0.0 : campo.real, 'g', 17);
        break;
    case SQL_C_TYPE_TIMESTAMP:
        v.clase = nulo_ ? nulo : fecha;
        v.valor = nulo_ ? QString() : campo.fecha.toString(Qt::ISODateWithMs);
        break;
    default:
        v.clase = texto;
        v.valor = nulo_ ? QString() : campo.texto;
        break;
    }
    return v;
}

QString TValorLeido::para_mostrar() const
{
    switch (clase) {
    case nulo:
        return QStringLiteral("vacío");
    case entero:
        return valor;
    case real:
        return numero_para_mostrar(valor.toDouble(), -1);
    case fecha: {
        const QDateTime f = QDateTime::fromString(valor, Qt::ISODateWithMs);
        return f.time() == QTime(0, 0) ? f.toString(QStringLiteral("dd/MM/yyyy")) : f.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    case texto:
        return valor.isEmpty() ? QStringLiteral("vacío") : QStringLiteral("«") + recorte_valor(valor) + QStringLiteral("»");
    }
    return valor;
}

// ---------------------------------------------------------------- the copy

namespace {
// Fills `h` with its `n` entries through `lleno`. A record loaded again has
// the same keys as before: their entries are kept and their values replaced,
// and the hash is made anew only when the keys are others.
template <class Hash, class Lleno>
void relleno(Hash& h, qsizetype n, Lleno lleno)
{
    if (h.size() != n)
        h.clear();
    lleno();
    if (h.size() != n) {
        h.clear();
        lleno();
    }
}
} // namespace

void TCopiaCargada::leo_fila(const TQndQuery& fila)
{
    // the names as the statement's description keeps them
    const QHash<QString, int>& columnas = fila.columnas_por_nombre();
    relleno(fila_, columnas.size(), [&] {
        for (auto c = columnas.cbegin(); c != columnas.cend(); ++c)
            fila_.insert({c.key()}, TValorLeido::de(fila.Fields(c.value())));
    });
}

void TCopiaCargada::tomo(int clave, const TValoresGuardados& valores)
{
    clave_ = clave;
    relleno(valores_, valores.valores().size(), [&] {
        for (const TValorGuardado& v : valores.valores())
            valores_.insert(v.clave, v.valor);
    });
}

void TCopiaCargada::tomo_fila(int clave, const TValoresGuardados& valores)
{
    if (clave_ != clave || clave == 0)
        valores_.clear();
    clave_ = clave;
    for (const TValorGuardado& v : valores.valores())
        if (!v.lista || !valores_.contains(v.clave))
            valores_.insert(v.clave, v.valor);
}

void TCopiaCargada::olvido()
{
    clave_ = 0;
    fila_.clear();
    valores_.clear();
}

void TCopiaCargada::anoto_guardadas(const TValoresGuardados& valores, const QStringList& claves, const TQndQuery& fila)
{
    for (const QString& clave : claves) {
        const TValorGuardado* v = valores.busco(clave);
        if (!v)
            continue;
        valores_.insert(v->clave, v->valor);
        if (const TField* f = fila.FindField(v->clave))
            fila_.insert({v->clave}, TValorLeido::de(*f));
    }
}

// ---------------------------------------------------------------- the save

TGuardadoCopia::TGuardadoCopia(TCopiaCargada& copia, TFilaGuardada fila, TValoresGuardados ahora, TModoGuardado modo)
    : copia_(copia), fila_(std::move(fila)), ahora_(std::move(ahora)), modo_(modo)
{
    todo_ = copia_.clave_ == 0 || copia_.clave_ != fila_.clave;
    const QList<TValorGuardado>& v = ahora_.valores();
    for (int i = 0; i < v.size(); ++i) {
        const auto cargado = copia_.valores_.constFind(v[i].clave);
        // a value the load did not have (a list of a record loaded without
        // its children) is not written
        if (todo_ || v[i].siempre || (cargado != copia_.valores_.constEnd() && *cargado != v[i].valor))
            escritos_ << i;
    }
}

bool TGuardadoCopia::escribe(const QString& clave) const
{
    for (int i : escritos_)
        if (ahora_.valores()[i].clave == clave)
            return true;
    return false;
}

ECambioAjeno TGuardadoCopia::eliminada() const
{
    return ECambioAjeno(QStringLiteral("Otro puesto eliminó %1 desde que se abrió aquí. No se guardó nada.").arg(fila_.nombre));
}

QString TGuardadoCopia::donde() const
{
    return QStringLiteral("where ") + fila_.columna_clave + QLatin1Char('=') + QString::number(fila_.clave);
}

TGuardadoCopia::~TGuardadoCopia() = default;

void TGuardadoCopia::compruebo(TQndQuery& q, const std::function<QString(const QString& lista)>& firma_guardada)
{
    // nothing but this save's statements runs until its commit
    if (!lote_ && q.Database)
        lote_ = std::make_unique<TLoteEscrituras>(q.Database);
    if (todo_ || escritos_.isEmpty())
        return;
    const QList<TValorGuardado>& v = ahora_.valores();

    // what only customs' answer changes
    if (modo_ == TModoGuardado::edicion) {
        QStringList ajenos;
        for (int i : escritos_)
            if (v[i].respuesta && copia_.valores_.value(v[i].clave) != v[i].valor)
                ajenos << v[i].etiqueta + QStringLiteral(" (es ") + literal_para_mostrar(copia_.valores_.value(v[i].clave))
                              + QStringLiteral(", no ") + literal_para_mostrar(v[i].valor) + QLatin1Char(')');
        if (!ajenos.isEmpty())
            throw ECambioAjeno(QStringLiteral("No se guardó nada: en %1, %2 lo guarda solo la respuesta de DNA, no una "
                                              "edición.")
                                   .arg(fila_.nombre, enumero(ajenos)));
    }

    mirados_ = escritos_;
    bool grupo = false;
    for (int i : escritos_)
        grupo = grupo || v[i].aduana;
    // customs' group is decided as one: any of it changed elsewhere
    if (grupo)
        for (int i = 0; i < v.size(); ++i)
            if (v[i].aduana && !mirados_.contains(i))
                mirados_ << i;
    firma_guardada_ = firma_guardada;
    if (!condiciones(q))
        comparo_guardada(q);
}

bool TGuardadoCopia::condiciones(const TQndQuery& q)
{
    condiciones_.clear();
    const QList<TValorGuardado>& v = ahora_.valores();
    QString c;
    for (int i : std::as_const(mirados_)) {
        if (v[i].derivado)
            continue;
        if (v[i].lista)
            return false;
        const auto antes = copia_.fila_.constFind({v[i].clave});
        if (antes == copia_.fila_.constEnd())
            continue;
        // a NULL was loaded as "", 0 or 0.0: either stored is as loaded
        c += QStringLiteral(" and coalesce(") + v[i].clave;
        switch (antes->clase) {
        case TValorLeido::entero:
            c += QStringLiteral(",0)=") + antes->valor;
            break;
        case TValorLeido::real:
            if (!std::isfinite(antes->valor.toDouble()))
                return false;
            c += QStringLiteral(",0)=") + antes->valor;
            break;
        case TValorLeido::texto:
            // as written: a text the literal could not hold reads as changed,
            // and is then compared as the check compares it
            c += QStringLiteral(",'')=") + q.StrQuoted(antes->valor);
            break;
        default:
            return false;
        }
    }
    condiciones_ = c;
    return true;
}

void TGuardadoCopia::comparo_guardada(TQndQuery& q)
{
    if (!abro_retenida(q, {QStringLiteral("select * from ") + fila_.tabla, donde()})) {
        q.Close();
        throw eliminada();
    }
    const QList<TValorGuardado>& v = ahora_.valores();
    const QHash<TNombreColumna, TValorLeido> guardada = leo_columnas(q, ahora_, mirados_);
    q.Close();

    QStringList cambios;
    for (int i : std::as_const(mirados_)) {
        const TValorGuardado& valor = v[i];
        if (valor.derivado)
            continue;
        if (valor.lista) {
            if (firma_guardada_ && firma_guardada_(valor.clave) != copia_.valores_.value(valor.clave))
                cambios << valor.etiqueta;
            continue;
        }
        const TNombreColumna columna{valor.clave};
        const auto antes = copia_.fila_.constFind(columna);
        const auto ahora = guardada.constFind(columna);
        if (antes == copia_.fila_.constEnd() || ahora == guardada.constEnd() || *antes == *ahora)
            continue;
        cambios << valor.etiqueta + QStringLiteral(" (era ") + antes->para_mostrar() + QStringLiteral(", ahora ")
                       + ahora->para_mostrar() + QLatin1Char(')');
    }
    if (!cambios.isEmpty())
        throw ECambioAjeno(QStringLiteral("Otro puesto cambió %1 desde que se abrió aquí: %2. No se guardó nada.")
                               .arg(fila_.nombre, enumero(cambios)),
                           QStringLiteral("Para ver lo que quedó guardado cierre esta ventana y abra de nuevo %1.")
                               .arg(fila_.nombre));
}

void TGuardadoCopia::escribo_fila(TQndQuery& q)
{
    QString asigno = QStringLiteral("set ");
    QString devuelvo = QStringLiteral("returning ");
    asigno.reserve(1024);
    devuelvo.reserve(512);
    qsizetype columnas = 0;
    const QList<TValorGuardado>& v = ahora_.valores();
    for (int i : escritos_)
        if (!v[i].lista) {
            if (columnas++ > 0) {
                asigno += QLatin1String(", ");
                devuelvo += QLatin1String(", ");
            }
            asigno += v[i].clave;
            asigno += QLatin1Char('=');
            asigno += v[i].valor;
            devuelvo += v[i].clave;
        }
    // a save of lists alone leaves the row as loaded
    if (columnas == 0)
        return;
    // The write gives back the columns as stored (the engine's types, a text
    // in a number column made a number), to compare the next save with: no
    // reading of the row after it. The rules' triggers only refuse, never
    // change the row, so what the write gives back is what a reading would.
    bool escrita = abro_consulta(q, {QStringLiteral("update ") + fila_.tabla, asigno, donde() + condiciones_, devuelvo});
    if (!escrita && !condiciones_.isEmpty()) {
        // gone, or not as loaded: the row read tells which, and what changed;
        // a value only the conditions read as other (stored in another form)
        // is no change, and the row is written as checked
        q.Close();
        condiciones_.clear();
        comparo_guardada(q);
        escrita = abro_consulta(q, {QStringLiteral("update ") + fila_.tabla, asigno, donde(), devuelvo});
    }
    if (!escrita) {
        q.Close();
        throw eliminada();
    }
    // in the order they were named
    releida_.clear();
    releida_.reserve(columnas);
    for (qsizetype k = 0; k < columnas; ++k)
        releida_ << TValorLeido::de(q.Fields(int(k)));
    q.Close();
}

void TGuardadoCopia::confirmo()
{
    copia_.clave_ = fila_.clave;
    const QList<TValorGuardado>& v = ahora_.valores();
    // the columns written, as the write gave them back
    auto anoto_fila = [&] {
        qsizetype k = 0;
        for (int i : escritos_)
            if (!v[i].lista && k < releida_.size())
                copia_.fila_.insert({v[i].clave}, releida_[k++]);
    };
    if (todo_) {
        // a copy of what this save stored alone; the same record saved again
        // keeps its entries and takes the new values
        relleno(copia_.valores_, v.size(), [&] {
            for (const TValorGuardado& valor : v)
                copia_.valores_.insert(valor.clave, valor.valor);
        });
        relleno(copia_.fila_, releida_.size(), anoto_fila);
        return;
    }
    for (int i : escritos_)
        copia_.valores_.insert(v[i].clave, v[i].valor);
    anoto_fila();
}

} // namespace korvanda
