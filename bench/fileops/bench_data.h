// Test data of the file-operation benchmarks under /tmp, and the engines reached through
// host paths: drive C: is the host root, so "/tmp/kril-bench/tree" is C:\TMP\KRIL-BENCH\TREE.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fileopsbench {

// The DOS services with drive C: only, the host's root; once per process.
void StartDos();

// The DOS path of an absolute host path whose names are 8.3 in lower case.
std::string DosPath(const std::string& host);

// A tree of `files` small files (512 bytes) spread over `dirs` directories.
void MakeTree(const std::string& root, int files, int dirs);
// A file of `bytes` bytes of varied data.
void MakeFile(const std::string& path, uint64_t bytes);
void RemoveHostTree(const std::string& path);

// Runs a program (no shell) and waits; its exit status.
int RunProgram(const std::vector<std::string>& argv);

// The engines; they return the result code (0 on success).
int EngineCopyFile(const std::string& file, const std::string& dir);
int EngineCopyTree(const std::string& source, const std::string& target);
// The tree moved into a new directory `target` (made here), its emptied source removed.
int EngineMoveTree(const std::string& source, const std::string& target);
int EngineDeleteTree(const std::string& tree);
uint64_t EngineCount(const std::string& tree);

}  // namespace fileopsbench
