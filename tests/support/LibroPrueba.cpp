/*
 * Writes a test workbook by saving the rows as JSON beside the target and having a Python script
 * turn that into an xls or xlsx file.
 */
#include "LibroPrueba.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

namespace korvanda::prueba {

bool escribo_libro(const QString& archivo, const QList<FilaLibro>& filas, bool xls, QString* error)
{
    QJsonArray datos;
    for (const FilaLibro& f : filas) {
        QJsonObject o;
        for (auto it = f.constBegin(); it != f.constEnd(); ++it) {
            const QVariant& v = it.value();
            // JSON has no date type, so a date travels as an object such as {"fecha":
            // "2024-01-31"}. Whatever is neither date nor text becomes a number.
            if (v.typeId() == QMetaType::QDate)
                o.insert(it.key(), QJsonObject{{QStringLiteral("fecha"), v.toDate().toString(Qt::ISODate)}});
            else if (v.typeId() == QMetaType::QString)
                o.insert(it.key(), v.toString());
            else
                o.insert(it.key(), v.toDouble());
        }
        datos.append(o);
    }
    const QString json = archivo + QStringLiteral(".json");
    QFile f(json);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    f.write(QJsonDocument(datos).toJson());
    f.close();
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral(KORVANDA_SOURCE_DIR "/tests/support/libro_prueba.py"), json, archivo,
             xls ? QStringLiteral("xls") : QStringLiteral("xlsx")});
    // Success needs the script to end within 60 seconds, normally and with code 0. Otherwise error
    // receives its standard error, which may be empty if it never started.
    const bool ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok && error)
        *error = QString::fromUtf8(p.readAllStandardError());
    QFile::remove(json);
    return ok;
}

} // namespace korvanda::prueba
