#pragma once
// Identity-document types (table TIPO_DOC_EMP): 2 the identity card, 4 the
// tax number (RUT), 0 the type of parties known by an internal code.

#include "QndQuery.h"

class QComboBox;

namespace korvanda {

inline constexpr int kTipoDocCedula = 2;
inline constexpr int kTipoDocRut = 4;

enum class TNumeroFiscal : int;
// What a field of a document of type `codigo` takes (campo_fiscal).
TNumeroFiscal numero_fiscal_de_tipo(int codigo);

class __tipo_doc {
public:
    explicit __tipo_doc(DBConn* db);
    QString doy_nombre(int cod);
    QString doy_nombre(const QString& cod);
    int doy_codigo(const QString& nom);
    void cargo_combo(QComboBox* combo);

    TQndQuery cons;
};

namespace g {
extern __tipo_doc* tipo_doc;
}

} // namespace korvanda
