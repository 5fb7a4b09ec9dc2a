// Temporary: the file operations' commands until their own headers land.
#pragma once
void CopyFiles();
void MoveFiles();
void DeleteFiles();
void RenameFile();
void MakeDirectory();
void DirectoryView();
void CopyDirectory();
void MoveDirectory();
void DeleteDirectory();
void PrintFile();
void ClearOverwriteAll();
void OpenPrinterChannel();
