/*
 * Turns a typed file number into a student and, once one is found, lets the exam start. A change
 * of the number field re-reads iNFicha and runs qPers, whose row fills the name labels and decides
 * whether the start panel shows. The name search offers another way in by writing a picked number
 * into that field. Starting hands iNFicha to the data module and swaps this window for the exam
 * window. The queries belong to the data module and are closed when this window closes.
 */
#include "uFIdent.h"

#include "uDMPrincipal.h"
#include "uExamen.h"

TfInicio* fInicio = nullptr;

TfInicio::TfInicio(QObject* owner) : TForm(owner) {}

void TfInicio::Loaded()
{
    FORMS_BIND(Panel1);
    FORMS_BIND(Label1);
    FORMS_BIND(eNFicha);
    FORMS_BIND(bBuscar);
    FORMS_BIND(bSalir);
    FORMS_BIND(Panel2);
    FORMS_BIND(Label2);
    FORMS_BIND(Bevel1);
    FORMS_BIND(Label3);
    FORMS_BIND(Label4);
    FORMS_BIND(Label5);
    FORMS_BIND(lNombre);
    FORMS_BIND(lApPat);
    FORMS_BIND(lApMat);
    FORMS_BIND(pControl);
    FORMS_BIND(Label6);
    FORMS_BIND(bComenzar);
    FORMS_BIND(StaticText1);
    FORMS_BIND(pBuscar);
    FORMS_BIND(eApPat);
    FORMS_BIND(eApMat);
    FORMS_BIND(eNom);
    FORMS_BIND(DBGrid1);
    TForm::Loaded();
}

// The names and the start panel vanish together, so no exam can be started from a number that
// found nobody.
void TfInicio::ocultaAlumno()
{
    lNombre->setVisible(false);
    lApPat->setVisible(false);
    lApMat->setVisible(false);
    pControl->setVisible(false);
}

void TfInicio::eNFichaChange(QObject*)
{
    try {
        iNFicha = rtl::StrToInt(rtl::Trim(eNFicha->Text()));
    } catch (const rtl::EConvertError&) {
        // An empty or half-typed number is routine here, so the exception becomes -1 and leaves by
        // the same exit as a typed negative; 0 still goes to the query.
        iNFicha = -1;
    }
    if (iNFicha < 0) {
        ocultaAlumno();
        return;
    }
    auto* qPers = DMPrincipal->qPers;
    try {
        // Closing first makes Open run again with the new number instead of keeping the previous
        // student's row.
        qPers->Close();
        qPers->ParamByName(QStringLiteral("NFicha"))->setAsInteger(iNFicha);
        qPers->Open();
        if (qPers->IsEmpty()) {
            ocultaAlumno();
            return;
        }
        lNombre->setCaption(qPers->FieldByName(QStringLiteral("Nombre"))->AsString());
        lApPat->setCaption(qPers->FieldByName(QStringLiteral("Apaterno"))->AsString());
        lApMat->setCaption(qPers->FieldByName(QStringLiteral("Amaterno"))->AsString());
    } catch (...) {
        // The start panel must never stand beside another number's student.
        ocultaAlumno();
        throw;
    }
    lNombre->setVisible(true);
    lApPat->setVisible(true);
    lApMat->setVisible(true);
    pControl->setVisible(true);
}

void TfInicio::bComenzarClick(QObject*)
{
    // Hidden before the preparation, because that may close the exam window, whose FormClose shows
    // this one again; the Visible() test below tells the two outcomes apart.
    Hide();
    try {
        DMPrincipal->PreparaExamen(iNFicha);
    } catch (...) {
        // Otherwise a failed preparation would leave both windows hidden.
        Show();
        throw;
    }
    // A sheet without rows ends the exam inside the preparation; after No this window is back.
    if (!Visible())
        fExamen->Show();
}

void TfInicio::bSalirClick(QObject*)
{
    Close();
    Application->Terminate();
}

void TfInicio::FormClose(QObject*, TCloseAction&)
{
    // Detached before the data sets close, so that a text change in the answer box cannot run
    // eRespChange, which reads tResp.
    fExamen->eResp->setOnChange(nullptr);
    DMPrincipal->qPreg->Close();
    DMPrincipal->tOpci->Close();
    DMPrincipal->qPers->Close();
    DMPrincipal->tResp->Close();
}

void TfInicio::bBuscarClick(QObject*)
{
    pBuscar->setVisible(!pBuscar->Visible());
    if (pBuscar->Visible())
        eApPatChange(nullptr);
    else
        DMPrincipal->qBuscar->Close();
}

void TfInicio::eApPatChange(QObject*)
{
    const QString apPat = rtl::Trim(eApPat->Text());
    const QString apMat = rtl::Trim(eApMat->Text());
    const QString nom = rtl::Trim(eNom->Text());
    if (apPat.isEmpty() && apMat.isEmpty() && nom.isEmpty())
        return;
    auto* qBuscar = DMPrincipal->qBuscar;
    qBuscar->Close();
    qBuscar->setSQL({QStringLiteral("SELECT DISTINCT Nficha, Apaterno, Amaterno, Nombre"),
                     QStringLiteral("FROM alumnos"),
                     QStringLiteral("WHERE Apaterno LIKE :ApPat AND Amaterno LIKE :ApMat AND Nombre LIKE :Nom"),
                     QStringLiteral("ORDER BY Apaterno, Amaterno, Nombre, Nficha")});
    // With only GAR typed as Apaterno the patterns are GAR%, % and %, so a blank box excludes
    // nothing but a null name.
    qBuscar->ParamByName(QStringLiteral("ApPat"))->setAsString(apPat + u'%');
    qBuscar->ParamByName(QStringLiteral("ApMat"))->setAsString(apMat + u'%');
    qBuscar->ParamByName(QStringLiteral("Nom"))->setAsString(nom + u'%');
    qBuscar->Open();
}

void TfInicio::DBGrid1CellClick(dbctrls::TColumn*)
{
    auto* qBuscar = DMPrincipal->qBuscar;
    if (!qBuscar->Active())
        return;
    const QString numero = qBuscar->FieldByName(QStringLiteral("NFicha"))->AsString();
    // The field holds five digits: a longer number cut to five would be another student.
    eNFicha->setText(numero.size() > 5 ? QString() : numero);
}
