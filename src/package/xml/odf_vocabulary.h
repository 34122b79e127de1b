#pragma once
// What the OpenDocument schema says about element names: which names each of its namespaces has, and
// which children each element may hold. Names in namespaces the schema does not cover (LibreOffice's
// extensions, anything foreign) are unknown here; the caller decides what the document itself shows.

#include <string_view>

#include "package/xml/xml_damage.h"

// A name the schema has for its namespace. MathML and XForms, whose content the schema leaves open,
// take any name.
bool IsOdfElement(const XmlName& name);

// The schema lets `child` stand in `parent`.
bool OdfAllowsChild(const XmlName& parent, const XmlName& child);

// A shape of a drawing: what a page or a group holds (a frame and a group are shapes too).
bool IsDrawingShape(const XmlName& name);
