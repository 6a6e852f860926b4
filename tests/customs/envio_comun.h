#pragma once
// What the tests of the declaration and "Tu Exportas" senders share: the
// senders' base (PruebaEnvioBase: database, globals, settings, certificate,
// stand-ins) with the declarant's e-mail, and the checks of what travelled.

#include "Codificacion.h"
#include "envio_base.h"
#include "respuesta_prueba.h"

#include <QPair>

namespace korvanda::prueba {

class PruebaEnvio : public PruebaEnvioBase {
protected:
    void SetUp() override
    {
        PruebaEnvioBase::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        grabo_valor_programa("ENVIAR_MULTIPLES", QString());
    }

    void ajusto_configuracion(__configuracion& c) override { c.email = "avisos@courier.com.uy"; }

    // The uploaded file `archivo` of one post, as its bytes travelled.
    static QByteArray documento(const QJsonValue& post, const QString& archivo)
    {
        return subido(post.toObject(), archivo);
    }

    bool firmado_ok(const QByteArray& doc) const
    {
        return verifico_con_xmlsec1(doc, titular.certificado, fabrica->autoridad()).ok();
    }
};

} // namespace korvanda::prueba
