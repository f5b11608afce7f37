#include "RemoteToolType.h"

namespace {

struct NamedTool {
    const char* name;
    RemoteToolType type;
};
const NamedTool kClientTools[] = {{"TeamViewer", RemoteToolTeamViewer},
                                  {"XT800", RemoteToolXt800},
                                  {"Vorpa", RemoteToolVorpa},
                                  {"TightVnc", RemoteToolTightVnc}};

}  // namespace

RemoteToolType ClientToolTypeOf(const std::string& name)
{
    for (const NamedTool& tool : kClientTools) {
        if (name == tool.name) {
            return tool.type;
        }
    }
    return RemoteToolVorpa;
}

const char* ClientToolName(RemoteToolType type)
{
    for (const NamedTool& tool : kClientTools) {
        if (type == tool.type) {
            return tool.name;
        }
    }
    return "";
}
