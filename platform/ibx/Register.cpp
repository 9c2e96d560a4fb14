// Classes a form definition can create.
#include "ibx/IBX.h"

namespace ibx {
FORMS_REGISTER(TIBDatabase);
FORMS_REGISTER(TIBTransaction);
FORMS_REGISTER(TIBQuery);
FORMS_REGISTER(TIBTable);
FORMS_REGISTER(TIBStringField);
}  // namespace ibx
