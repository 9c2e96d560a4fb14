#include "uDMPrincipal.h"

#include "rtl/PrivateSettings.h"
#include "uExamen.h"
#include "uFIdent.h"
#include "vcl/Forms.h"

#include <utility>

TDMPrincipal* DMPrincipal = nullptr;

TDMPrincipal::TDMPrincipal(QObject* owner) : forms::TDataModule(owner) {}

void TDMPrincipal::Loaded()
{
    FORMS_BIND(sPreg);
    FORMS_BIND(sOpci);
    FORMS_BIND(sPers);
    FORMS_BIND(sResp);
    FORMS_BIND(sBuscar);
    FORMS_BIND(IBDNure);
    FORMS_BIND(IBTransaction1);
    FORMS_BIND(tOpci);
    FORMS_BIND(qPreg);
    FORMS_BIND(qPers);
    FORMS_BIND(tResp);
    FORMS_BIND(tRespNFICHA);
    FORMS_BIND(tRespNOPREG);
    FORMS_BIND(tRespRESPUESTA);
    FORMS_BIND(tRespVALIDO);
    FORMS_BIND(tRespOpciResp);
    FORMS_BIND(qBuscar);
    FORMS_BIND(qtemp);

    const auto settings = rtl::ReadPrivateSettings(QStringLiteral("velnure/station.ini"), QStringLiteral("Database"),
                                                   {QStringLiteral("Connection"), QStringLiteral("User"),
                                                    QStringLiteral("Password")});
    IBDNure->setDatabaseName(settings.values.value(QStringLiteral("Connection")));
    IBDNure->setParams({QStringLiteral("user_name=") + settings.values.value(QStringLiteral("User")),
                        QStringLiteral("password=") + settings.values.value(QStringLiteral("Password"))});
    tResp->setBeforePost([this](TDataSet* ds) { tRespBeforePost(ds); });
}

bool TDMPrincipal::EsOpcion(int question, const QString& answer)
{
    qtemp->Close();
    if (qtemp->SQL().isEmpty())
        // The server's "=" ignores trailing blanks: the length keeps a key "B " from taking "B".
        qtemp->setSQL({QStringLiteral("SELECT 1 FROM OPCIONES WHERE NOPREG = :NoPreg AND NOOPCION = :NoOpcion"),
                       QStringLiteral("AND CHAR_LENGTH(NOOPCION) = :Largo")});
    qtemp->ParamByName(QStringLiteral("NoPreg"))->setAsInteger(question);
    qtemp->ParamByName(QStringLiteral("NoOpcion"))->setAsString(answer);
    qtemp->ParamByName(QStringLiteral("Largo"))->setAsInteger(int(answer.size()));
    qtemp->Open();
    const bool found = !qtemp->IsEmpty();
    qtemp->Close();
    return found;
}

bool TDMPrincipal::Califica(const QString& answer)
{
    const int question = tRespNOPREG->AsInteger();
    // A row whose question is not the question shown is never graded against another one.
    const bool shown = !qPreg->IsEmpty() && qPreg->FieldByName(QStringLiteral("NoPreg"))->AsInteger() == question;
    if (!shown || !EsOpcion(question, answer))
        return false;
    const QString correct = qPreg->FieldByName(QStringLiteral("Respuesta"))->AsString();
    tResp->FieldByName(QStringLiteral("Valido"))->setAsString(correct == answer ? QStringLiteral("T") : QStringLiteral("F"));
    return true;
}

// Every stored answer carries the grade of that very answer and is an option of its question.
// The answer check grades typed letters itself; a pick in the option list or the navigator's save
// and moves reach the row only here.
void TDMPrincipal::tRespBeforePost(TDataSet*)
{
    const bool graded = std::exchange(RespuestaCalificada, false);
    if (graded || tResp->State() != dsEdit)
        return;
    const QVariant before = tResp->valueAt(tResp->CurrentIndex(), tRespRESPUESTA);
    const QString answer = tRespRESPUESTA->AsString();
    if (before.toString() == answer && before.isNull() == tRespRESPUESTA->IsNull())
        return;
    if (!answer.isEmpty() && Califica(answer))
        return;
    // Not an answer: the stored one stays and shows again.
    tResp->Cancel();
    rtl::Abort();
}

void TDMPrincipal::tRespAfterScroll(TDataSet*)
{
    if (!tResp->IsEmpty()) {
        qPreg->Locate(QStringLiteral("NoPreg"), tRespNOPREG->AsInteger());
        fExamen->pInstrucciones->setVisible(qPreg->FieldByName(QStringLiteral("Instruccion"))->AsInteger() > 0);
    }
    if (tResp->Eof()) {
        IBTransaction1->CommitRetaining();
        if (vcl::Application->MessageBox(
                QStringLiteral("Ha terminado de contestar su examen. Desea Revisar sus respuestas?"),
                QStringLiteral("Fin de Examen"), vcl::MB_YESNO) == vcl::IDNO) {
            fExamen->Close();
            fInicio->eNFicha->setText(QString());
        }
    }
}

void TDMPrincipal::PreparaExamen(int NFicha)
{
    if (NFicha == iNFichaActual)
        return;
    tResp->setAfterScroll(nullptr);
    fExamen->eResp->setOnChange(nullptr);
    const auto attachHandlers = [this] {
        tResp->setAfterScroll([this](TDataSet* ds) { tRespAfterScroll(ds); });
        fExamen->eResp->setOnChange([](QObject* sender) { fExamen->eRespChange(sender); });
    };
    iNFichaActual = NFicha;
    try {
        tResp->setFiltered(false);
        qPreg->Open();
        if (!tResp->Locate(QStringLiteral("NFicha"), NFicha)) {
            // A new sheet is added whole or not at all: a half-added sheet would be committed by
            // the next commit and, having rows, never be completed.
            IBTransaction1->ExecuteImmediate(QStringLiteral("SAVEPOINT NUEVA_HOJA"));
            try {
                // The exam window is not on screen: its controls and the options need not follow
                // every question the new rows are made for.
                DisabledControls hold(qPreg);
                qPreg->First();
                while (!qPreg->Eof()) {
                    tResp->Insert();
                    tRespNFICHA->setAsInteger(NFicha);
                    tRespNOPREG->setAsInteger(qPreg->FieldByName(QStringLiteral("NoPreg"))->AsInteger());
                    tResp->Post();
                    qPreg->Next();
                }
            } catch (...) {
                try {
                    tResp->Cancel();
                    IBTransaction1->ExecuteImmediate(QStringLiteral("ROLLBACK TO SAVEPOINT NUEVA_HOJA"));
                    // The rows posted before the failure are gone on the server; read the table again.
                    tResp->Close();
                    tResp->Open();
                } catch (...) {
                    // A lost connection fails here too; the first failure is the one to report.
                }
                throw;
            }
            IBTransaction1->ExecuteImmediate(QStringLiteral("RELEASE SAVEPOINT NUEVA_HOJA"));
        }
        tResp->setIndexName(QString());
        tResp->setFilter(QStringLiteral("NFicha = ") + rtl::IntToStr(NFicha));
        tResp->setFiltered(true);
        tResp->First();
        tRespAfterScroll(tResp);
    } catch (...) {
        iNFichaActual = NingunaFicha;
        attachHandlers();
        throw;
    }
    attachHandlers();
}
