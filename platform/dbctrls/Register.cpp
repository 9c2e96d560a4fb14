// Classes a form definition can create.
#include "dbctrls/DBCtrls.h"

namespace dbctrls {
FORMS_REGISTER(TDBEdit);
FORMS_REGISTER(TDBRichEdit);
FORMS_REGISTER(TDBImage);
FORMS_REGISTER(TDBLookupListBox);
FORMS_REGISTER(TDBNavigator);
FORMS_REGISTER(TDBGrid);
}  // namespace dbctrls
