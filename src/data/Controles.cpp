#include "Controles.h"

#include "Funciones_Generales.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStandardItemModel>

namespace korvanda {

namespace {

// The keyboard search of item views asks the model for matches: here the
// starts-with and contains searches that ignore case compare the folded texts.
class TModeloSinAcentos : public QStandardItemModel {
public:
    using QStandardItemModel::QStandardItemModel;

    QModelIndexList match(const QModelIndex& inicio, int rol, const QVariant& valor, int cuantos,
                          Qt::MatchFlags banderas) const override
    {
        const int tipo = int(banderas & Qt::MatchTypeMask);
        if (!inicio.isValid() || (tipo != Qt::MatchStartsWith && tipo != Qt::MatchContains)
            || banderas.testFlag(Qt::MatchCaseSensitive) || banderas.testFlag(Qt::MatchRecursive))
            return QStandardItemModel::match(inicio, rol, valor, cuantos, banderas);
        const QString buscado = texto_busqueda(valor.toString());
        const QModelIndex padre = inicio.parent();
        const int filas = rowCount(padre);
        QModelIndexList r;
        int fila = inicio.row();
        for (int paso = 0; paso < filas; ++paso, ++fila) {
            if (fila >= filas) {
                if (!banderas.testFlag(Qt::MatchWrap))
                    break;
                fila = 0;
            }
            const QModelIndex i = index(fila, inicio.column(), padre);
            const QString t = texto_busqueda(i.data(rol).toString());
            if (tipo == Qt::MatchStartsWith ? t.startsWith(buscado) : t.contains(buscado)) {
                r << i;
                if (cuantos != -1 && r.size() >= cuantos)
                    break;
            }
        }
        return r;
    }
};

void convierto(QLineEdit* edit, bool a_mayusculas)
{
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit, a_mayusculas](const QString& t) {
        const QString nuevo = a_mayusculas ? t.toUpper() : t.toLower();
        if (nuevo == t)
            return;
        const int cursor = edit->cursorPosition();
        edit->setText(nuevo);
        edit->setCursorPosition(cursor);
    });
}

} // namespace

void mayusculas(QLineEdit* edit)
{
    convierto(edit, true);
}

void minusculas(QLineEdit* edit)
{
    convierto(edit, false);
}

QString mascara_qt(const QString& original)
{
    const QStringList partes = original.split(QLatin1Char(';'));
    QString m;
    for (QChar c : partes.value(0)) {
        if (c == QLatin1Char('!'))
            continue;
        if (c == QLatin1Char('9'))
            m += QLatin1Char('0');
        else if (c == QLatin1Char('0'))
            m += QLatin1Char('9');
        else
            m += c;
    }
    if (partes.size() >= 3 && !partes.at(2).isEmpty())
        m += QLatin1Char(';') + partes.at(2).left(1);
    return m;
}

QString texto_con_mascara(const QLineEdit* edit)
{
    const QString mascara = edit->inputMask();
    if (mascara.isEmpty())
        return edit->text();
    // the blank character is the one after the last ";" (Qt's default: blank)
    const qsizetype pc = mascara.lastIndexOf(QLatin1Char(';'));
    const QChar blanco = pc >= 0 && pc + 1 < mascara.size() ? mascara.at(pc + 1) : QLatin1Char(' ');
    QString t = edit->displayText();
    if (blanco != QLatin1Char(' '))
        t.replace(blanco, QLatin1Char(' '));
    return t;
}

void busqueda_sin_acentos(QComboBox* combo)
{
    combo->setModel(new TModeloSinAcentos(combo));
}

} // namespace korvanda
