-- Drives Ardour without its window (ardour7-lua) around the installed plug-in:
-- a session with a MIDI track that holds the plug-in and a MIDI region of
-- three notes, rendered, saved, opened again, and played in real time.
--
-- ardour7-lua ltc-session.lua ACTION SESSION_FOLDER FORMAT PLUGIN_FOLDER [OPTIONS...]
--   ACTION         create: make the session, render it, switch LTC Run on and save it
--                  reopen: open the saved session, report the plug-in's values,
--                          save an Ardour preset of it, render it again
--                  transport: make the session on a JACK server, then roll the
--                          transport and stop it while the second note is held
--   FORMAT         LV2 or VST3
--   PLUGIN_FOLDER  where the plug-in must be found (the unpacked package)
--   OPTIONS        preset=LABEL      an LV2 preset to load into the plug-in; then
--                                    Timecode Preset is automated to select slots
--                  flag=FILE         (transport) wait for FILE before rolling
--
-- Every line starting with "RESULT " is for the test script to read.

local action, folder, format, pluginFolder = arg[1], arg[2], arg[3], arg[4]
local options = {}
for i = 5, #arg do
	local key, value = arg[i]:match ("^(%w+)=(.*)$")
	assert (key, "not an option: " .. arg[i])
	options[key] = value
end

local rate = 48000
local sessionName = "ltc"
-- Not "LTC": Ardour names its own timecode ports so.
local trackName = "Timecode"
local pluginName = "Tovi LTC Generator"
-- Point IN as the session sets it: 10:20:30:12.
local pointIn = { ["Point IN Hours"] = 10, ["Point IN Minutes"] = 20, ["Point IN Seconds"] = 30, ["Point IN Frames"] = 12 }
-- Three notes (start and length in seconds) and, with a preset loaded, the
-- Timecode Preset each one plays under: manual, slot 2, slot 127. The value
-- changes a second before each note (times in seconds).
local notes = { { 1, 2 }, { 5, 2 }, { 9, 2 } }
local presetSteps = { { 0, 0 }, { 4, 2 }, { 8, 127 } }
local renderLength = 12

-- Written and flushed at once: the test script waits for some of these lines
-- while this script runs on.
local function result (...)
	io.stdout:write ("RESULT " .. table.concat ({ ... }, " ") .. "\n")
	io.stdout:flush ()
end

local function startEngine (backendName)
	-- The second argument names Ardour's client on a JACK server.
	local backend = AudioEngine:set_backend (backendName, "ardour", "")
	assert (backend, "no back-end " .. backendName)
	if backendName == "None (Dummy)" then
		-- Silence in, and blocks that do not divide a second: the notes fall
		-- inside blocks, not on their edges (so do they in a bounce, which
		-- renders 8192 samples at a time).
		backend:set_device_name ("Silence")
		backend:set_sample_rate (rate)
		backend:set_buffer_size (1024)
	end
	assert (AudioEngine:start (false) == 0, "the audio engine does not start")
	assert (AudioEngine:running ())
	return backend
end

-- The plug-in as Ardour lists it, which must be the installed one.
local function findPlugin ()
	local wanted = ARDOUR.PluginType[format]
	for info in ARDOUR.LuaAPI.list_plugins ():iter () do
		if info.name == pluginName and info.type == wanted then
			-- Ardour gives no path for LV2 plug-ins; LV2_PATH, which names only
			-- the package's folder, says where lilv found it.
			if format == "VST3" then
				assert (info.path:sub (1, #pluginFolder) == pluginFolder,
					"Ardour lists the plug-in from " .. info.path .. ", not from " .. pluginFolder)
			end
			result ("plugin", info.unique_id, info.path)
			return info
		end
	end
	error ("Ardour does not list the " .. format .. " plug-in " .. pluginName)
end

-- The plug-in's controls by name: name -> AutomationControl. The LV2 offers
-- its parameters as LV2 parameters (patch messages), the VST3 as VST3
-- parameters; Ardour makes automatable controls of both.
local function controlsOf (insert)
	local controls = {}
	local automatable = insert:to_automatable ()
	for parameter in automatable:all_automatable_params ():iter () do
		local control = automatable:automation_control (parameter, false)
		if not control:isnil () then
			controls[control:desc ().label] = control
		end
	end
	for _, name in ipairs ({ "Point IN Hours", "Point IN Minutes", "Point IN Seconds", "Point IN Frames",
		"LTC Run", "Timecode Preset" }) do
		assert (controls[name], "the plug-in has no control " .. name)
	end
	return controls
end

-- The parameters' ranges, as the plug-in declares them. A VST3 host sees
-- every parameter from 0 to 1; the plug-in maps that back onto its range.
local maxima = { ["Point IN Hours"] = 23, ["Point IN Minutes"] = 59, ["Point IN Seconds"] = 59,
	["Point IN Frames"] = 29, ["LTC Run"] = 1, ["Timecode Preset"] = 127 }

-- A value in the parameter's own units as the host's control takes it.
local function valueFor (control, value)
	if format == "VST3" then
		return value / maxima[control:desc ().label]
	end
	return value
end

-- Ardour hands a new value to the plug-in in its next process cycle.
local function set (control, value)
	control:set_value (valueFor (control, value), PBD.GroupControlDisposition.NoGroup)
	assert (ARDOUR.LuaAPI.wait_for_process_callback (2, 10000), "the engine does not run")
end

local function addNotes (track)
	-- A MIDI region the length of the render, from an empty bounce of the
	-- track, then notes drawn into it with the same command as the editor's.
	local region = track:bounce_range (0, renderLength * rate, ARDOUR.InterThreadInfo (),
		ARDOUR.LuaAPI.nil_proc (), false, "notes", false)
	assert (not region:isnil (), "no MIDI region")
	local model = region:to_midiregion ():model ()
	local command = model:new_note_diff_command ("notes")
	-- The session's tempo is 120 beats per minute: two beats a second.
	for _, note in ipairs (notes) do
		command:add (ARDOUR.LuaAPI.new_noteptr (0, Temporal.Beats (note[1] * 2, 0), Temporal.Beats (note[2] * 2, 0), 60, 100))
	end
	model:apply_command (Session, command)
	track:playlist ():add_region (region, Temporal.timepos_t (0), 1, false)
	assert (track:playlist ():n_regions () == 1)
end

-- Renders the track's first seconds through the plug-in, as Ardour's
-- "Bounce (with processing)" does, into a new pair of float WAV files
-- (left and right), and reports their paths. (Session exports from this tool
-- crash now and then in Ardour 7.3's export graph, with any plug-in.)
local function render (track, name)
	local route = track:to_route ()
	local region = track:bounce_range (0, renderLength * rate, ARDOUR.InterThreadInfo (), route:nth_plugin (0), true,
		name, false)
	assert (not region:isnil (), "the bounce made no region")
	local files = {}
	for source in region:master_sources ():iter () do
		local path = source:to_filesource ():path ()
		-- Ardour names the channels' files NAME%L.wav and NAME%R.wav.
		files[path:match ("%%([LR])%.wav$") or path] = path
	end
	assert (files.L and files.R, "the bounce did not make a left and a right file")
	result (name .. "_left", files.L)
	result (name .. "_right", files.R)
end

local function buildSession ()
	local info = findPlugin ()
	assert (create_session (folder, sessionName, rate), "cannot create a session in " .. folder)
	result ("stage", "session created")
	-- The plug-in goes in as the track's instrument, as in Ardour's Add Track
	-- dialog, on a track that asks for a MIDI output only and no automatic
	-- input connections. Ardour 7.3 then registers the two audio outputs once,
	-- for the plug-in. Adding the plug-in to a track made with audio outputs,
	-- which strict I/O first takes away, aborts Ardour now and then ("Port
	-- already exists", while the old port is still going); adding it while
	-- the track's automatic connections are queued can deadlock.
	local midi = ARDOUR.ChanCount (ARDOUR.DataType ("midi"), 1)
	local tracks = Session:new_midi_track (midi, midi, true, info, nil, nil, 1, trackName,
		ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, false, false)
	assert (tracks:size () == 1, "no MIDI track")
	local track = tracks:front ()
	local processor = track:to_route ():nth_plugin (0)
	assert (not processor:isnil (), "Ardour cannot load the plug-in")
	local insert = processor:to_insert ()
	local outputs = track:to_route ():output ():n_ports ()
	assert (outputs:n_audio () == 2, "the track has " .. outputs:n_audio () .. " audio outputs, not the plug-in's 2")
	result ("stage", "plug-in added")
	if options.preset then
		-- As the plug-in window's preset menu loads one.
		local plugin = insert:plugin (0)
		local preset = plugin:preset_by_label (options.preset)
		assert (preset, "Ardour does not list the preset " .. options.preset)
		assert (plugin:load_preset (preset), "cannot load the preset " .. options.preset)
		assert (plugin:last_preset ().label == options.preset, "the preset " .. options.preset .. " is not loaded")
	end
	addNotes (track)
	result ("stage", "notes drawn")

	local controls = controlsOf (insert)
	for name, value in pairs (pointIn) do
		set (controls[name], value)
	end
	set (controls["LTC Run"], 0)

	if options.preset then
		local preset = controls["Timecode Preset"]
		local list = preset:alist ()
		-- The LV2 describes Timecode Preset as a number, so Ardour would ramp
		-- between the points; as users do in the lane's menu, make it step.
		list:set_interpolation (Evoral.InterpolationStyle.Discrete)
		for _, step in ipairs (presetSteps) do
			list:add (Temporal.timepos_t (step[1] * rate), valueFor (preset, step[2]), false, true)
		end
		preset:set_automation_state (ARDOUR.AutoState.Play)
	end
	return track, controls
end

local function findControls ()
	local route = Session:route_by_name (trackName)
	assert (not route:isnil (), "the session has no track " .. trackName)
	local processor = route:nth_plugin (0)
	assert (not processor:isnil (), "the track lost its plug-in")
	return route:to_track (), processor:to_insert (), controlsOf (processor:to_insert ())
end

if action == "create" then
	startEngine ("None (Dummy)")
	local track, controls = buildSession ()
	render (track, "first")
	-- The switch on, for the session to bring back.
	set (controls["LTC Run"], 1)
	assert (Session:save_state ("", false, false, false, false, false) == 0, "cannot save the session")
	close_session ()

elseif action == "reopen" then
	startEngine ("None (Dummy)")
	assert (load_session (folder, sessionName), "cannot open the session in " .. folder)
	local track, insert, controls = findControls ()
	if format == "VST3" then
		for _, name in ipairs ({ "Point IN Hours", "Point IN Minutes", "Point IN Seconds", "Point IN Frames", "LTC Run" }) do
			local value = controls[name]:get_value () * maxima[name]
			result ("value", (name:gsub (" ", "_")), string.format ("%g", value))
		end
	end
	local preset = controls["Timecode Preset"]
	local state = preset:automation_state ()
	result ("automation", state == ARDOUR.AutoState.Play and "play" or tostring (state),
		preset:alist ():interpolation () == Evoral.InterpolationStyle.Discrete and "discrete" or "ramps",
		preset:alist ():size ())
	if format == "LV2" then
		-- Ardour asks the plug-in for its state and writes it as an LV2 preset.
		local plugin = insert:plugin (0)
		assert (plugin:save_preset ("reopened"), "cannot save a preset")
		result ("preset", plugin:preset_by_label ("reopened").uri)
	end
	render (track, "second")
	close_session ()

elseif action == "transport" then
	local backend = startEngine ("JACK")
	buildSession ()
	assert (Session:save_state ("", false, false, false, false, false) == 0, "cannot save the session")
	result ("ready")
	-- The test script starts recording the track's outputs, then gives word.
	local flag = io.open (options.flag)
	while not flag do
		sleep (0.05)
		flag = io.open (options.flag)
	end
	flag:close ()
	Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
	-- Stop six seconds in, while the second note (5 s to 7 s) is held.
	while Session:transport_sample () < 6 * rate do
		sleep (0.01)
	end
	result ("stop_requested", Session:transport_sample ())
	Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
	while not Session:transport_stopped () do
		sleep (0.01)
	end
	local stopped = Session:transport_sample ()
	result ("stopped", stopped)
	-- The engine runs on with the transport stopped until the recording, which
	-- counts every cycle, has gone half a second past where the third note
	-- (9 s to 11 s) would have ended: the test checks that nothing sounds there.
	local thirdNoteEnd = (notes[3][1] + notes[3][2]) * rate
	local cycles = math.ceil ((thirdNoteEnd + rate / 2 - stopped) / backend:buffer_size ())
	assert (ARDOUR.LuaAPI.wait_for_process_callback (cycles, 120000),
		"the engine stopped before " .. cycles .. " cycles had passed")
	result ("ran_on", cycles, "cycles")
	close_session ()

else
	error ("unknown action " .. tostring (action))
end
result ("done")
