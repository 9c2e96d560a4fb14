#pragma once
// The station's two windows as a student meets them: the running station of the end-to-end
// tests on a fixture of its own, and a few ways to look at what the windows show.
#include <QAbstractItemModel>
#include <QHeaderView>

#include "../e2e/Station.h"

namespace windows {

// Students for the look-up and the search: nulls, a mixed-case surname, duplicate rows, one
// number with two names, a number of six digits. Two questions so that an exam can run.
inline const char* const kSchool = R"SQL(
INSERT INTO alumnos VALUES (0, 'CERO', 'CERO', 'CERO');
INSERT INTO alumnos VALUES (1, 'GARCÍA', 'LÓPEZ', 'MARÍA');
INSERT INTO alumnos VALUES (12, 'GÓMEZ', 'PEÑA', 'JUAN');
INSERT INTO alumnos VALUES (3, 'GIL', NULL, 'ANA');
INSERT INTO alumnos VALUES (5, 'GUZMÁN', 'DÍAZ', NULL);
INSERT INTO alumnos VALUES (9, NULL, 'MORA', 'IVÁN');
INSERT INTO alumnos VALUES (7, 'GALVÁN', 'RUIZ', 'LEO');
INSERT INTO alumnos VALUES (6, 'GALVÁN', 'RUIZ', 'LEO');
INSERT INTO alumnos VALUES (6, 'GALVÁN', 'RUIZ', 'LEO');
INSERT INTO alumnos VALUES (6, 'GALVÁN', 'RUIZ', 'LEON');
INSERT INTO alumnos VALUES (8, 'Garza', 'SOTO', 'EVA');
INSERT INTO alumnos VALUES (123456, 'GUERRA', 'LUNA', 'PAZ');
INSERT INTO alumnos VALUES (20, 'PÉREZ', 'DE LA CRUZ', 'LUIS');
INSERT INTO Preguntas VALUES (1, NULL, 'Uno', NULL, 'A');
INSERT INTO Preguntas VALUES (2, NULL, 'Dos', NULL, 'B');
INSERT INTO OPCIONES VALUES (1, 'A', 'Si');
INSERT INTO OPCIONES VALUES (1, 'B', 'No');
INSERT INTO OPCIONES VALUES (2, 'A', 'Si');
INSERT INTO OPCIONES VALUES (2, 'B', 'No');
)SQL";

class Window : public e2e::Station {
protected:
    // The search grid as drawn: "APATERNO/AMATERNO/NOMBRE" per row (an empty row is "//").
    QStringList gridRows() const
    {
        auto* grid = fInicio->DBGrid1;
        QStringList rows;
        for (int r = 0; r < grid->model()->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < grid->ColumnCount(); ++c)
                cells << grid->cellText(r, c);
            rows << cells.join(u'/');
        }
        return rows;
    }
    QPoint gridCell(int row, int column) const
    {
        auto* grid = fInicio->DBGrid1;
        return grid->visualRect(grid->model()->index(row, column)).center();
    }
    void clickGridCell(int row, int column, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(fInicio->DBGrid1->viewport(), button, {}, gridCell(row, column));
    }
    void typeInto(QWidget* edit, const QString& text)
    {
        edit->setFocus();
        QTest::keyClicks(edit, text);
    }
    bool studentShown() const
    {
        return fInicio->pControl->isVisible() && fInicio->lNombre->isVisible() && fInicio->lApPat->isVisible() &&
               fInicio->lApMat->isVisible();
    }
    // Runs of the look-up: each opens the student query once.
    void countLookUps()
    {
        DMPrincipal->qPers->setAfterOpen([this](db::TDataSet*) { ++lookUps; });
    }
    int lookUps = 0;
};

}  // namespace windows
