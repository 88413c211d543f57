// The 16x16 pictures of the property list and of the data tree.
#pragma once

#include "properties/property_text.h"

#include <QIcon>

QIcon propertyIcon(PropertyImage image);
// A folder for a table node, a sheet for a value node.
QIcon dataNodeIcon(bool table);
