#pragma once
// The program's own resources, built into it from app/res: the string table, the program icon, the
// cursors of the controls, the dialog templates, the animation clips and the publisher certificate.

// Loads the string table and the dialog templates (logging any malformed line), registers the icon,
// the cursors and the clips under the ids the frames, controls and dialogs ask for, and sets the
// publisher certificate. False when a resource is unusable.
bool LoadProgramResources();
