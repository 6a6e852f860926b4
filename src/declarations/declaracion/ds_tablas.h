#pragma once
// The create statements of the declaration tables (configds, ds000001 to
// ds000013), shared by the classes that create or upgrade them, and the few
// helpers those upgrades run with.

#include "QndQuery.h"

#include <QStringList>

namespace korvanda {

QStringList crear_configds();
QStringList semilla_configds(const TQndQuery& q);
QStringList crear_ds000001();
QStringList crear_ds000002(const TQndQuery& q);
QStringList crear_ds000003();
QStringList crear_ds000004(const TQndQuery& q);
QStringList crear_ds000005();
QStringList crear_ds000006(const TQndQuery& q);
QStringList crear_ds000007();
QStringList crear_ds000010(const TQndQuery& q);
QStringList crear_ds000011();
QStringList crear_ds000012();
QStringList indice_ds000012();
QStringList crear_ds000013();
QStringList indice_ds000013();

// ds000012 with its key, when it is missing. Raises when it cannot be made.
void aseguro_ds000012(TQndQuery& q);

// "yyyyMMdd" of a date; an empty date is the program's zero date, 18991230.
QString texto_fecha_ds(const QDate& fecha);
// The date of a stored "yyyyMMdd" text; the zero date and unreadable texts
// give an empty date.
QDate fecha_de_texto_ds(const QString& texto);

// Runs each statement alone, its failure ignored.
void ejecuto_cada_una(TQndQuery& q, const QList<QStringList>& sentencias);

} // namespace korvanda
