#include "uExamen.h"

#include "uDMPrincipal.h"
#include "uFIdent.h"

TfExamen* fExamen = nullptr;

TfExamen::TfExamen(QObject* owner) : TForm(owner) {}

void TfExamen::Loaded()
{
    FORMS_BIND(pControl);
    FORMS_BIND(pInstrucciones);
    FORMS_BIND(pPreguntas);
    FORMS_BIND(pRespuestas);
    FORMS_BIND(DBNavigator);
    FORMS_BIND(eInst);
    FORMS_BIND(eInstIma);
    FORMS_BIND(ePreg);
    FORMS_BIND(eListOpci);
    FORMS_BIND(Panel1);
    FORMS_BIND(Label1);
    FORMS_BIND(eResp);
    FORMS_BIND(Panel2);
    FORMS_BIND(eRespIma);
    TForm::Loaded();
}

void TfExamen::FormShow(QObject*) { FocusControl(eResp); }

void TfExamen::FormClose(QObject*, TCloseAction&)
{
    fInicio->Show();
    Hide();
}

// The answer check: a typed letter that differs from the stored answer and is an option of the
// row's question is graded against the question's correct answer and stored by moving on.
void TfExamen::eRespChange(QObject*)
{
    auto* dm = DMPrincipal;
    const QString typed = eResp->Text();
    const QString stored = dm->tResp->FieldByName(QStringLiteral("Respuesta"))->AsString().left(1);
    if (stored != typed && dm->Califica(typed)) {
        dm->RespuestaCalificada = true;
        dm->tResp->Next();
    }
    eResp->SelectAll();
}
