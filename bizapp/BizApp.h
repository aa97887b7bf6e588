#pragma once
// The stand-in accounting server "Kestrova.BizApp". The program calls
// RegisterServer() once at start; after that CreateOleObject("Kestrova.BizApp")
// gives a server object, and nothing else names the server's classes.
//
// Members, all late-bound:
//   BizApp:      IsLogin, BuildNo (read), DBManager, BizObjects
//   DBManager:   Execute(sql) -> data packet (Bytes) of the last query in sql
//   BizObjects:  Find("SL_SO" | "SL_IV" | "SL_CN") -> business object
//   business object: DataSets, New, Save, Close
//   DataSets:    Find("MainDataSet" | "cdsDocDetail") -> dataset
//   dataset:     FindField(name) -> field, Append, Post
//   field:       puts of Value, AsString, AsFloat, AsBoolean
// Every server object opens its own connection to the company database on
// first need, so two of them see the same company.
namespace bizapp {

inline constexpr const char ProgId[] = "Kestrova.BizApp";

void RegisterServer();

} // namespace bizapp
