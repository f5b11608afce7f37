#pragma once
// The tools of a client machine's remote session: "type" of the gate's commands 14 and 17, and
// the names the pages give them.
#include <string>

enum RemoteToolType { RemoteToolXt800 = 1, RemoteToolTeamViewer = 2, RemoteToolVorpa = 3, RemoteToolTightVnc = 4 };

// The type of the tool a page names (exact, with case); Vorpa for every other name, the empty one
// included.
RemoteToolType ClientToolTypeOf(const std::string& name);
// The name pages give the tool.
const char* ClientToolName(RemoteToolType type);
