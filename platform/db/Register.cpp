// Classes a form definition can create.
#include "db/DB.h"

namespace db {
FORMS_REGISTER(TDataSource);
FORMS_REGISTER(TField);
FORMS_REGISTER(TStringField);
FORMS_REGISTER(TWideStringField);
FORMS_REGISTER(TIntegerField);
FORMS_REGISTER(TSmallintField);
FORMS_REGISTER(TLargeintField);
FORMS_REGISTER(TFloatField);
FORMS_REGISTER(TDateTimeField);
FORMS_REGISTER(TBlobField);
FORMS_REGISTER(TMemoField);
FORMS_REGISTER(TGraphicField);
}  // namespace db
