#include "BaseDePrueba.h"
#include "Funciones_Generales.h"
#include "Mensajes.h"

using namespace korvanda;
using namespace korvanda::prueba;

class QndQueryTest : public BaseDePrueba {};
KORVANDA_MOTORES(QndQueryTest);

TEST_P(QndQueryTest, LeeFilasPorNombreYNulos)
{
    ejecuto("create table T (codigo integer, nombre varchar(40), valor DOUBLE PRECISION, nada varchar(10))");
    ejecuto("insert into T values (1, 'Peña', 12.5, NULL)");
    ejecuto("insert into T values (2, 'Ñandú', NULL, NULL)");
    TQndQuery q(db.get());
    q.SQL << "select * from T" << "order by codigo";
    q.Open();
    ASSERT_FALSE(q.Eof());
    EXPECT_EQ(q.FieldByName("CODIGO").AsInteger(), 1);
    EXPECT_EQ(q.FieldByName("Nombre").AsString(), QString::fromUtf8("Peña"));
    EXPECT_DOUBLE_EQ(q.FieldByName("valor").AsFloat(), 12.5);
    EXPECT_EQ(q.FieldByName("nada").AsString(), "");
    EXPECT_TRUE(q.FieldByName("nada").IsNull());
    q.Next();
    EXPECT_EQ(q.FieldByName("nombre").AsString(), QString::fromUtf8("Ñandú"));
    EXPECT_EQ(q.FieldByName("valor").AsFloat(), 0.0);
    EXPECT_EQ(q.FieldByName("valor").AsInteger(), 0);
    q.Next();
    EXPECT_TRUE(q.Eof());
    EXPECT_THROW(q.FieldByName("noexiste"), EDatabaseError);
}
