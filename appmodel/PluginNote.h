#pragma once
// What a plug-in module ("*.HSL" beside the program) carries so that the program maps it: an
// ELF note named "Kilnex", type 1, whose 4-byte description is the plug-in interface version.
// A module states it once, in one source file, at namespace scope:
//     ORV_PLUGIN_NOTE(ORV_PLUGIN_INTERFACE_VERSION)
// Its start-up code (a static object's constructor) then registers its node classes with
// orv::RegisterNodeClass (NodeRegistry.h); the program calls nothing in it afterwards.
#define ORV_PLUGIN_INTERFACE_VERSION 1

#define ORV_PLUGIN_NOTE_TEXT(version) #version
#define ORV_PLUGIN_NOTE(version)                                                              \
    __asm__(".pushsection .note.kilnex.plugin,\"a\",%note\n"                                  \
            ".balign 4\n"                                                                     \
            ".long 7\n"                                                                       \
            ".long 4\n"                                                                       \
            ".long 1\n"                                                                       \
            ".asciz \"Kilnex\"\n"                                                             \
            ".balign 4\n"                                                                     \
            ".long " ORV_PLUGIN_NOTE_TEXT(version) "\n"                                       \
            ".popsection\n")
