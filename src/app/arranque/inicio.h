#pragma once
// The splash shown while the program starts.

#include <QDate>
#include <QWidget>

class QLabel;

namespace korvanda {

class Tinicio : public QWidget {
    Q_OBJECT
public:
    explicit Tinicio(QWidget* parent = nullptr, const QDate& hoy = QDate::currentDate());

    // The seasonal picture is shown from 20 December to 6 January.
    static bool es_temporada(const QDate& hoy);

    QLabel* Image3;
    QLabel* Label1;
    QLabel* fiesta;

private:
    void FormCreate(const QDate& hoy);
};

} // namespace korvanda
