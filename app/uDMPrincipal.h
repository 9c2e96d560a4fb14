#pragma once
// The data module: the connection, the one transaction, the data sets of the exam, and the
// preparation of a student's answer sheet.
#include "db/DB.h"
#include "forms/DataModule.h"
#include "ibx/IBX.h"

#include <limits>

using namespace db;
using namespace ibx;

class TDMPrincipal : public forms::TDataModule {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TDMPrincipal(QObject* owner);

    TDataSource* sPreg = nullptr;
    TDataSource* sOpci = nullptr;
    TDataSource* sPers = nullptr;
    TDataSource* sResp = nullptr;
    TDataSource* sBuscar = nullptr;
    TIBDatabase* IBDNure = nullptr;
    TIBTransaction* IBTransaction1 = nullptr;
    TIBTable* tOpci = nullptr;
    TIBQuery* qPreg = nullptr;
    TIBQuery* qPers = nullptr;
    TIBTable* tResp = nullptr;
    TIBQuery* qBuscar = nullptr;
    TSmallintField* tRespNFICHA = nullptr;
    TSmallintField* tRespNOPREG = nullptr;
    TIBStringField* tRespRESPUESTA = nullptr;
    TIBStringField* tRespVALIDO = nullptr;
    TStringField* tRespOpciResp = nullptr;
    TIBQuery* qtemp = nullptr;

    Q_INVOKABLE void tRespAfterScroll(TDataSet* DataSet);
    void PreparaExamen(int NFicha);

    // Set by the answer check when it has graded the row it is about to store.
    bool RespuestaCalificada = false;

    // Whether `answer` is an option key of question `question` (the answer check's query).
    bool EsOpcion(int question, const QString& answer);
    // When `answer` is an option of the current answer row's question, and that question is the
    // one shown, sets the row's grade against the question's correct answer and returns true.
    bool Califica(const QString& answer);

    // Binds the members, then applies the station settings to the connection before it connects.
    void Loaded() override;

private:
    void tRespBeforePost(TDataSet* DataSet);

    static constexpr int NingunaFicha = std::numeric_limits<int>::min();
    int iNFichaActual = NingunaFicha;
};

extern TDMPrincipal* DMPrincipal;
