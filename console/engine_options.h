// The engine's settings as a program gets them: the defaults of this
// machine, read over by --memory and --threads, and the message of a
// calculation stopped by its limit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine_settings.h"
#include "machine_facts.h"
#include "options.h"

// The default memory limit (default_memory_limit of the facts at the
// start); the machine's hardware threads; a progress line when the error
// stream is a terminal.
engine_settings default_engine_settings();

// The help text of --memory, which shows the default of this machine.
std::string memory_option_help(uint64_t default_limit);

// Adds --memory and --threads to a program's options.
void add_engine_options(program_info& info);

// Reads --memory and --threads over the defaults. Returns 1 after reporting
// a bad value with the usage line.
int32_t read_engine_settings(const program_info& info, const parsed_options& options,
                             engine_settings& settings);

// The message of a calculation stopped by its memory limit.
void report_memory_limit(uint64_t limit);
