// Must not build: the key's look-up answers its failure as a text, so a catalogue that could not be read would
// leave a key statement built without the columns already in the key.
#include "common/db/CSchemaBuilder.h"

void AddKeyWithoutLooking(CSchemaBuilder& builder, const ColumnDef& def, std::vector<std::string>& statements) {
    builder.BuildAddKeyColumn(def, statements);
}
