#pragma once
// The runtime services as command routines of the core library: each takes
// its arguments as value records and fills one result record. Optional
// arguments may be absent (type code 0). A routine carries the name of the
// service it runs, in a namespace of its own inside rt::services.
#include "runtime/frame/app_interface.h"

namespace rt::services::commands {

// Every command has this signature.
using Command = void(ValueRecord* result, int32_t argc, const ValueRecord* args);

// Configuration, files and processes.
Command readConfigItem;   // file, section, key, [default] -> text
Command writeConfigItem;  // file, section, [key], [value] -> bool
Command beginConfigBatch; // file
Command endConfigBatch;   // file -> bool: the batch's writes were stored
Command runDirectory;     // -> text, no trailing separator
Command exeFileName;      // -> text
Command currentDirectory; // -> text
Command fileExists;       // path -> bool
Command writeFile;        // path, byte set... -> bool
Command runProgram;       // command line, [wait], [show mode] -> bool
Command specialFolder;    // kind -> text with a trailing separator

// Texts and numbers.
Command textLength;
Command textLeft;
Command textRight;
Command findText;
Command findTextReverse;
Command replaceSubtext;
Command splitText;  // -> array of texts
Command toNumber;
Command toInteger;
Command toText;
Command toByteSet;
Command roundNumber;
Command integerPart;
Command setRandomSeed;
Command randomNumber;

// Windows and components.
Command messageBox;    // message, flags, [caption], [parent] -> button code
Command windowHandle;  // reference -> int
Command loadWindow;    // window, [parent], [modal] -> bool
Command destroyUnit;   // reference, [at once]
Command openDialog;    // CommonDlg reference -> bool
Command comboAddItem;  // ComboBox reference, text, [data] -> index
Command comboClear;    // ComboBox reference

}  // namespace rt::services::commands
