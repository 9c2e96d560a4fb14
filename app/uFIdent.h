#pragma once
// The identification window: the student types the file number or finds it by name.
#include "dbctrls/DBCtrls.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"
#include "vcl/Mask.h"
#include "vcl/StdCtrls.h"

using namespace vcl;

class TfInicio : public TForm {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TfInicio(QObject* owner);

    TPanel* Panel1 = nullptr;
    TLabel* Label1 = nullptr;
    TMaskEdit* eNFicha = nullptr;
    TButton* bBuscar = nullptr;
    TButton* bSalir = nullptr;
    TPanel* Panel2 = nullptr;
    TLabel* Label2 = nullptr;
    TBevel* Bevel1 = nullptr;
    TLabel* Label3 = nullptr;
    TLabel* Label4 = nullptr;
    TLabel* Label5 = nullptr;
    TLabel* lNombre = nullptr;
    TLabel* lApPat = nullptr;
    TLabel* lApMat = nullptr;
    TPanel* pControl = nullptr;
    TLabel* Label6 = nullptr;
    TButton* bComenzar = nullptr;
    TStaticText* StaticText1 = nullptr;
    TPanel* pBuscar = nullptr;
    TEdit* eApPat = nullptr;
    TEdit* eApMat = nullptr;
    TEdit* eNom = nullptr;
    dbctrls::TDBGrid* DBGrid1 = nullptr;

    // The file number read at the field's last change; -1 when it is not a whole number.
    int iNFicha = 0;

    Q_INVOKABLE void eNFichaChange(QObject* Sender);
    Q_INVOKABLE void bComenzarClick(QObject* Sender);
    Q_INVOKABLE void bSalirClick(QObject* Sender);
    Q_INVOKABLE void FormClose(QObject* Sender, TCloseAction& Action);
    Q_INVOKABLE void bBuscarClick(QObject* Sender);
    Q_INVOKABLE void eApPatChange(QObject* Sender);
    Q_INVOKABLE void DBGrid1CellClick(dbctrls::TColumn* Column);

    void Loaded() override;

private:
    void ocultaAlumno();
};

extern TfInicio* fInicio;
