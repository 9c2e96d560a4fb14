// Classes a form definition can create.
#include "vcl/StdCtrls.h"

namespace vcl {
FORMS_REGISTER(TPanel);
FORMS_REGISTER(TBevel);
FORMS_REGISTER(TLabel);
FORMS_REGISTER(TStaticText);
FORMS_REGISTER(TButton);
FORMS_REGISTER(TEdit);
FORMS_REGISTER(TMaskEdit);
}  // namespace vcl
