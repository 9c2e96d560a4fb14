#pragma once
// A small identification-like window built from the definition TTESTWINDOW.
#include <QStringList>

#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

class TTestWindow : public vcl::TForm {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TTestWindow(QObject* owner);

    vcl::TPanel* Panel1 = nullptr;
    vcl::TPanel* Panel2 = nullptr;
    vcl::TPanel* pControl = nullptr;
    vcl::TPanel* pBuscar = nullptr;
    vcl::TMaskEdit* eNFicha = nullptr;
    vcl::TButton* bBuscar = nullptr;
    vcl::TButton* bSalir = nullptr;
    vcl::TButton* bComenzar = nullptr;
    vcl::TLabel* Label1 = nullptr;
    vcl::TLabel* Label3 = nullptr;
    vcl::TEdit* eApPat = nullptr;

    Q_INVOKABLE void FormClose(QObject* Sender, vcl::TCloseAction& Action);
    Q_INVOKABLE void FormShow(QObject* Sender);
    Q_INVOKABLE void bSalirClick(QObject* Sender);
    Q_INVOKABLE void bComenzarClick(QObject* Sender);
    void Loaded() override;

    bool constructedInVariable = false;  // the global held this object while it was constructed
    vcl::TCloseAction closeAction = vcl::caHide;  // what FormClose answers
    QStringList events;
};

extern TTestWindow* testWindow;

// Shows the window and makes it the active one, as a student's screen has it.
void showActive(vcl::TForm* form);

// A window whose definition names a property no panel has.
class TBrokenWindow : public vcl::TForm {
    Q_OBJECT
public:
    Q_INVOKABLE explicit TBrokenWindow(QObject* owner) : TForm(owner) {}
};
