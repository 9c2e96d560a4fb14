#pragma once
// The exam window: the navigator over the answer sheet, the instruction block, the question with
// its image, the options and the answer box.
#include "dbctrls/DBCtrls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Mask.h"
#include "vcl/StdCtrls.h"

using namespace vcl;

class TfExamen : public TForm {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TfExamen(QObject* owner);

    TPanel* pControl = nullptr;
    TPanel* pInstrucciones = nullptr;
    TPanel* pPreguntas = nullptr;
    TPanel* pRespuestas = nullptr;
    dbctrls::TDBNavigator* DBNavigator = nullptr;
    dbctrls::TDBRichEdit* eInst = nullptr;
    dbctrls::TDBImage* eInstIma = nullptr;
    dbctrls::TDBRichEdit* ePreg = nullptr;
    dbctrls::TDBLookupListBox* eListOpci = nullptr;
    TPanel* Panel1 = nullptr;
    TLabel* Label1 = nullptr;
    dbctrls::TDBEdit* eResp = nullptr;
    TPanel* Panel2 = nullptr;
    dbctrls::TDBImage* eRespIma = nullptr;

    Q_INVOKABLE void FormClose(QObject* Sender, TCloseAction& Action);
    Q_INVOKABLE void FormShow(QObject* Sender);
    Q_INVOKABLE void eRespChange(QObject* Sender);

    void Loaded() override;
};

extern TfExamen* fExamen;
