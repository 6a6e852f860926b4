/*
 * Builds one INSERT and runs it for each row whose values are streamed in with <<. The constructor
 * decides the route: with a connected SQLite engine it prepares a statement with one marker per
 * column, otherwise st_ stays null and each row becomes literal text. The values wait in valores_
 * until ejecuto() sends them and empties the list, ready for the next row.
 */
#include "Insercion.h"

#include "MotorSqlite.h"

#include <sqlite3.h>

namespace korvanda {

TInsercion::TInsercion(TQndQuery* q, const QString& tabla, int columnas, const QString& lista)
    : q_(q), columnas_(columnas)
{
    cabeza_ = QStringLiteral("Insert into ") + tabla + (lista.isEmpty() ? QString() : QStringLiteral(" (") + lista + QLatin1Char(')'))
        + QStringLiteral(" values(");
    valores_.reserve(size_t(columnas));
    motor_ = q_->Database && q_->Database->conectado() ? q_->Database->sqlite() : nullptr;
    if (motor_) {
        QString marcas;
        // Three columns give "?,?,?": the comma goes before each marker but the first.
        for (int i = 0; i < columnas; ++i)
            marcas += i ? QStringLiteral(",?") : QStringLiteral("?");
        sql_ = cabeza_ + marcas + QLatin1Char(')');
        try {
            st_ = motor_->preparo(sql_);
        } catch (const EDatabaseError&) {
            q_->Close();
            q_->SQL = QStringList{sql_};
            throw;
        }
    }
}

TInsercion::~TInsercion()
{
    // Handed back under the same text it was prepared with; st_ is null on the literal route.
    if (st_)
        motor_->devuelvo(sql_, st_);
}

TInsercion& TInsercion::entero(qint64 v)
{
    valores_.emplace_back(v);
    return *this;
}

TInsercion& TInsercion::operator<<(double v)
{
    // the same number the literal would store
    double escrito = 0;
    leo_numero(TQndQuery::FloatToStr(v), escrito);
    valores_.emplace_back(escrito);
    return *this;
}

TInsercion& TInsercion::operator<<(const QString& v)
{
    // bound as the literal would store it, on every engine alike
    valores_.emplace_back(texto_almacenable(v));
    return *this;
}

QString TInsercion::literal() const
{
    QString t = cabeza_;
    for (size_t i = 0; i < valores_.size(); ++i) {
        if (i)
            t += QLatin1Char(',');
        const auto& v = valores_[i];
        if (const qint64* e = std::get_if<qint64>(&v))
            t += QString::number(*e);
        else if (const double* d = std::get_if<double>(&v))
            t += TQndQuery::FloatToStr(*d);
        else
            t += q_->StrQuoted(std::get<QString>(v));
    }
    return t + QLatin1Char(')');
}

void TInsercion::ejecuto()
{
    // A reset statement keeps its old bindings, so a short row would silently repeat values of the
    // row before.
    if (int(valores_.size()) != columnas_) {
        valores_.clear();
        throw EDatabaseError(QStringLiteral("La fila no tiene los valores de sus columnas"));
    }
    if (!st_) {
        const QString t = literal();
        valores_.clear();
        ejecuto_sentencia(*q_, {t});
        return;
    }
    // SQLite numbers its parameters from 1, hence i + 1.
    for (size_t i = 0; i < valores_.size(); ++i)
        std::visit([&](const auto& v) { enlazo(st_, int(i) + 1, v); }, valores_[i]);
    ++motor_->sentencias_ejecutadas;
    const int rc = sqlite3_step(st_);
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        EDatabaseError e = motor_->error(QStringLiteral("Error al ejecutar la consulta"));
        sqlite3_reset(st_);
        q_->Close();
        // literal() reads valores_, so the text is built before the list is cleared.
        q_->SQL = QStringList{literal()};
        valores_.clear();
        throw e;
    }
    // The statement must be reset before the next row can be bound to it.
    sqlite3_reset(st_);
    valores_.clear();
}

} // namespace korvanda
