#pragma once
// The program's own resources, built into it from app/res: the string table, the program icon and
// the cursors of the controls.

// Loads the string table (logging any malformed line) and registers the icon and the cursors under
// the ids the frames and controls ask for. False when a resource is unusable.
bool LoadProgramResources();
