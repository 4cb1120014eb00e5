#pragma once
// The program's own resources, built into it from app/res: the string table, the program icon, the
// cursors of the controls and the bitmaps of the list's notes and the edit box's frame button.

// Loads the string table (logging any malformed line) and registers the icon, the cursors and the
// bitmaps under the ids and names the frames and controls ask for. False when a resource is unusable.
bool LoadProgramResources();
