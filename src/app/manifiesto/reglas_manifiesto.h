#pragma once
// What the manifest window, the carrier dialog and the archive dialogs decide,
// without widgets: the windows call these and only paint the outcome.

#include <QDate>
#include <QList>
#include <QString>

namespace korvanda {

class __manifiesto;
class __recintos;
class __tipo_transporte;
class __transportista;

// The manifest window's fields as the user left them.
struct TDatosManifiesto {
    int tipo_manif = 0;      // index of the kind: 0 "ENTRADA", 1 "SALIDA"
    QString transporte;      // transport-type name
    QString recinto;         // premises name
    QString transportista;   // carrier name
    QString numero;          // flight number as typed
    QString partida;
    QString destino;
    QString observacion;
    bool numerado = false;
};

// The arrival date typed in the "dd/mm/yyyy" field; an invalid date for a
// day that does not exist (31/02/2024) or a field not filled in.
QDate leo_fecha_arribo(const QString& texto);

// Copies the window's values into the manifest: names become codes through
// the catalogues (a name they do not know is code 0), the number loses the
// blanks around it, the state becomes 2
// (to send, marco_para_enviar) and a numbered manifest owes a modification
// ("M"). The numbered mark is customs': a save refuses to change it on a
// manifest already stored.
void paso_a_manifiesto(__manifiesto& m, const TDatosManifiesto& d, __tipo_transporte& tipos, __recintos& recintos,
                       __transportista& transportistas);

// A new manifest always owes its registration ("A"), numbered or not.
void marco_alta(__manifiesto& m);

// A carrier's tax number: exactly twelve digits.
bool ruc_completo(const QString& ruc);

// Sets the archive flag of every manifest listed, all or none.
void marco_archivados(__manifiesto& m, bool archivar, const QList<int>& ids);

} // namespace korvanda
