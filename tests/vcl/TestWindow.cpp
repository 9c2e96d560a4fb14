/*
 * Implements the window the tests drive: Loaded ties the controls of the definition to the
 * members, and the handlers append to events, so a test can check the order of calls as well as
 * their number.
 */
#include "TestWindow.h"

#include <QApplication>
#include <QTest>

TTestWindow* testWindow = nullptr;

TTestWindow::TTestWindow(QObject* owner) : TForm(owner) { constructedInVariable = testWindow == this; }

void TTestWindow::Loaded()
{
    FORMS_BIND(Panel1);
    FORMS_BIND(Panel2);
    FORMS_BIND(pControl);
    FORMS_BIND(pBuscar);
    FORMS_BIND(eNFicha);
    FORMS_BIND(bBuscar);
    FORMS_BIND(bSalir);
    FORMS_BIND(bComenzar);
    FORMS_BIND(Label1);
    FORMS_BIND(Label3);
    FORMS_BIND(eApPat);
    TForm::Loaded();
}

void TTestWindow::FormClose(QObject*, vcl::TCloseAction& Action)
{
    // Logged before closeAction replaces it, so the entry shows the action the caller passed in.
    events << QStringLiteral("close %1").arg(int(Action));
    Action = closeAction;
}

void TTestWindow::FormShow(QObject*) { events << QStringLiteral("show visible=%1").arg(isVisible()); }

void TTestWindow::bSalirClick(QObject*)
{
    events << QStringLiteral("salir");
    Close();
}

void TTestWindow::bComenzarClick(QObject*) { events << QStringLiteral("comenzar"); }

void showActive(vcl::TForm* form)
{
    form->Show();
    QApplication::setActiveWindow(form);
    (void)QTest::qWaitForWindowActive(form);
}
