#pragma once
// Workbooks read back with an independent reader (openpyxl, Debian's
// python3-openpyxl) and workbooks written with it, for the spreadsheet tests.

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace korvanda::prueba {

// Runs a python script with arguments; its standard output, or "" with a
// test failure.
inline QByteArray corro_python(const QString& script, const QStringList& argumentos)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), script} + argumentos);
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "python: " << p.readAllStandardError().toStdString();
        return {};
    }
    return p.readAllStandardOutput();
}

// Everything openpyxl sees in a workbook: "hojas" (names in order),
// "celdas" ("Sheet!A1" -> v value, t type, f number format, fondo fill
// colour, negrita, cursiva, fuente, tam, color, alin), "anchos"
// ("Sheet!A" -> width).
inline QJsonObject leo_con_openpyxl(const QString& archivo)
{
    static const QString script = QStringLiteral(R"PY(
import sys, json, datetime, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
def rgb(c):
    v = getattr(c, "rgb", None) if c is not None else None
    return v if isinstance(v, str) else None
out = {"hojas": wb.sheetnames, "celdas": {}, "anchos": {}}
for ws in wb.worksheets:
    for row in ws.iter_rows():
        for c in row:
            if c.value is None and not c.has_style:
                continue
            v = c.value
            if isinstance(v, (datetime.datetime, datetime.date, datetime.time)):
                v = v.isoformat()
            out["celdas"][ws.title + "!" + c.coordinate] = {
                "v": v, "t": c.data_type, "f": c.number_format,
                "fondo": rgb(c.fill.fgColor) if c.fill.fill_type else None,
                "negrita": bool(c.font.b), "cursiva": bool(c.font.i), "fuente": c.font.name,
                "tam": c.font.sz, "color": rgb(c.font.color), "alin": c.alignment.horizontal}
    for k, d in ws.column_dimensions.items():
        if d.customWidth:
            out["anchos"][ws.title + "!" + k] = d.width
print(json.dumps(out))
)PY");
    return QJsonDocument::fromJson(corro_python(script, {archivo})).object();
}

inline QJsonObject celda(const QJsonObject& libro, const QString& ref)
{
    return libro.value(QStringLiteral("celdas")).toObject().value(ref).toObject();
}

} // namespace korvanda::prueba
