#pragma once
// What a screen reader says about each control of the workbench, in reading order: top to bottom, left
// to right. The same order is the Tab order of the controls that take the keyboard focus.

#include <vector>

struct ControlDescription {
  const char* objectName;
  const char* name;
  const char* description;
};

const std::vector<ControlDescription>& WorkbenchControlDescriptions();
