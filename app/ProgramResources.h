#pragma once
// The program's own resources, built into it from app/res: the string table, the program icon, the
// dialog templates, the animation clips and the publisher certificate.

// Loads the string table (logging any malformed line) and registers the icon under the ids the
// frames ask for. False when a resource is unusable.
bool LoadProgramResources();
