// The command line's JSON result held against the schema in the repository
// (docs/result.schema.json), as a deployment tool's validator would hold it.
#pragma once

#include <string>

namespace testing_support {

// What in line breaks the schema, in words; empty when it is one object that keeps it. The
// schema's keywords read are those it uses: type, enum, required, properties,
// additionalProperties and items.
std::string SchemaBreaches(const std::string& line);

}  // namespace testing_support
