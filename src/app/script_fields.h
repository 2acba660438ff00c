#pragma once
// The game's fields for input scripts (print, expect, waitfor): one table in script_fields.cpp.
void RegisterGameFields();
