// The station's entry: the identification window, the data module and the exam window, then the
// message loop until the identification window closes.
#include "uDMPrincipal.h"
#include "uExamen.h"
#include "uFIdent.h"
#include "vcl/Forms.h"

int main(int argc, char** argv)
{
    return vcl::RunProgram(argc, argv, [] {
        Application->Initialize();
        Application->CreateForm(fInicio);
        Application->CreateForm(DMPrincipal);
        Application->CreateForm(fExamen);
        Application->Run();
    });
}
